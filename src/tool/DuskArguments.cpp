// The command line of duskcmd: the verb, the rest text, the "--app" options and the hook payload.
#include "tool/DuskArguments.h"

#include "common/OutsideText.h"

namespace nokto {

namespace {

struct HookEvent {
    std::optional<std::string> appID;
    std::string event;
};

std::string joined(const std::vector<std::string>& words) {
    std::string text;
    for (std::size_t i = 0; i < words.size(); ++i)
        text += (i ? " " : "") + words[i];
    return text;
}

// "--app ID" and "--app=ID" name the app (the last one counts); every other word, a trailing "--app"
// included, belongs to the event.
HookEvent readHookEvent(const std::vector<std::string>& rest) {
    HookEvent hook;
    std::vector<std::string> words;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] == "--app" && i + 1 < rest.size())
            hook.appID = rest[++i];
        else if (rest[i].rfind("--app=", 0) == 0)
            hook.appID = rest[i].substr(6);
        else
            words.push_back(rest[i]);
    }
    hook.event = joined(words);
    return hook;
}

// "__nokto_hook__" TAB app TAB event when an app is known, else the bare event, or nothing when it is empty.
std::optional<std::string> hookPayload(HookEvent hook, const std::function<std::optional<std::string>()>& hostApp) {
    if (!hook.appID || hook.appID->empty())
        hook.appID = hostApp();
    if (hook.appID && !hook.appID->empty())
        return "__nokto_hook__\t" + *hook.appID + "\t" + hook.event;
    if (!hook.event.empty())
        return hook.event;
    return std::nullopt;
}

// Nokto drops a payload longer than it takes, so the tool says so instead of sending it.
std::variant<DuskSignal, DuskUsageError, DuskHelp> refusedWhenTooLong(DuskSignal signal) {
    if (signal.payload && signal.payload->size() > maxOutsideTextBytes)
        return DuskUsageError{"duskcmd: the payload is " + std::to_string(signal.payload->size()) +
                              " bytes, more than Nokto takes (" + std::to_string(maxOutsideTextBytes) +
                              "); nothing was sent"};
    return signal;
}

} // namespace

std::variant<DuskSignal, DuskUsageError, DuskHelp> readDuskArguments(
    const std::vector<std::string>& arguments, const std::function<std::optional<std::string>()>& hostApp,
    const std::function<std::optional<std::string>()>& callerName) {
    const std::string verb = arguments.empty() ? "status" : arguments.front();
    const std::vector<std::string> rest(arguments.empty() ? arguments.end() : arguments.begin() + 1, arguments.end());
    const std::optional<std::string> restText = rest.empty() ? std::nullopt : std::optional(joined(rest));

    if (verb == "--help" || verb == "-h")
        return DuskHelp{duskUsage};
    if (verb != "status" && verb != "news" && verb != "claude")
        return DuskUsageError{duskUsage};
    if (verb == "claude" && !restText)
        return DuskUsageError{duskClaudeUsage};
    // "--app" means nothing to status: the whole rest text is its payload.
    if (verb == "status")
        return refusedWhenTooLong(DuskSignal{verb, restText});
    if (verb == "claude" && callerName) {
        const auto hostOrCaller = [&]() -> std::optional<std::string> {
            const auto host = hostApp();
            return host && !host->empty() ? host : callerName();
        };
        return refusedWhenTooLong(DuskSignal{verb, hookPayload(readHookEvent(rest), hostOrCaller)});
    }
    return refusedWhenTooLong(DuskSignal{verb, hookPayload(readHookEvent(rest), hostApp)});
}

} // namespace nokto
