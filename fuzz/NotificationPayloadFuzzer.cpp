// The tool's notifications ("status", "news", "claude") arrive as D-Bus signals that any program of the
// user's session can send, with any arguments. The first byte picks the notification and the arguments'
// shape; the rest is the payload. What is delivered must be exactly the text that was sent; a message whose
// argument is not text arrives once, as one without a payload.
//
// The same bytes drive what the program keeps of other callers on the bus: the screen-saver calls and locks
// of the display locks' monitor (reasons cut on a character boundary, a bounded share per caller, nothing
// left of a caller that has gone) and the queue of calls under way of the program's own service (never more
// than its places, every place given back).
#include "backends/linux/BusCallQueue.h"
#include "backends/linux/DBusNotifications.h"
#include "backends/linux/InhibitCallBook.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDBusMessage>
#include <QMetaObject>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <unistd.h>

namespace {

const char* const members[] = {"status", "news", "claude", "unknown"};

struct Receiver {
    std::optional<std::string> payload;
    bool payloadIsText = true;
    int deliveries = 0;
};

Receiver& receiver() {
    static Receiver instance;
    return instance;
}

nokto::DBusNotifications& notifications() {
    // No bus: messages are handed to the receiving slot directly, and every sender is our own user.
    static nokto::DBusNotifications instance(
        QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/nokto-fuzz"), QStringLiteral("fuzz")),
        [](const QString&, nokto::SenderUidAnswer answer) { answer(::getuid()); });
    static const bool observed = [] {
        for (const char* member : {"status", "news", "claude"})
            instance.observe(std::string("local.umbrafold.") + member, [](const nokto::DistributedNotification& n) {
                receiver().payload = n.payload;
                receiver().payloadIsText = n.payloadIsText;
                ++receiver().deliveries;
            });
        return true;
    }();
    (void)observed;
    return instance;
}

// The callers' calls, one step per byte: which caller, and whether it asks, is answered, refused or leaves.
void driveInhibitCalls(const std::uint8_t* data, std::size_t size, const QString& text) {
    const std::string callers[] = {":1.1", ":1.2", ":1.3", ":1.4"};
    nokto::InhibitCallBook book;
    std::uint32_t serial = 0;
    for (std::size_t i = 0; i < size; ++i) {
        const std::string& caller = callers[data[i] & 3];
        const std::uint32_t number = data[i] >> 4;
        switch ((data[i] >> 2) & 3) {
        case 0:
            // A bus string is whole UTF-8: the reason is a part of the text, cut between characters.
            book.inhibitAsked(caller, ++serial, text.left(text.size() * data[i] / 255).toStdString());
            break;
        case 1:
            if (const auto asked = book.takeInhibit(caller, serial - number))
                book.lockGranted(caller, number, 1, *asked);
            else
                book.unInhibitAsked(caller, ++serial, number);
            break;
        case 2:
            if (const auto cookie = book.takeUnInhibit(caller, serial - number))
                book.lockEnded(caller, *cookie);
            else
                book.callFailed(caller, serial - number);
            break;
        default:
            book.callerLeft(caller);
            if (book.heldBy(caller) != 0)
                std::abort();
            break;
        }
        if (book.heldBy(caller) > nokto::InhibitCallBook::callsPerCaller + nokto::InhibitCallBook::locksPerCaller)
            std::abort();
    }
    for (const auto& [key, lock] : book.locks()) {
        // A cut that split a character would not come back whole from UTF-8.
        const QByteArray kept = QByteArray::fromStdString(lock.reason);
        if (kept.size() > qsizetype(nokto::InhibitCallBook::reasonBytes) || QString::fromUtf8(kept).toUtf8() != kept)
            std::abort();
    }
}

void driveCallQueue(const std::uint8_t* data, std::size_t size) {
    nokto::BusCallQueue queue(1 + data[0] % 8);
    std::size_t under = 0;
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] & 1) {
            if (queue.tryEnter() != (under < queue.capacity()))
                std::abort();
            under = std::min(under + 1, queue.capacity());
        } else if (under > 0) {
            queue.leave();
            --under;
        }
        if (queue.waiting() != under)
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static QCoreApplication application(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const std::uint8_t selector = data[0];
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    const QString text = QString::fromUtf8(bytes);
    QDBusMessage message = QDBusMessage::createSignal(QStringLiteral("/local/umbrafold"), QStringLiteral("local.umbrafold"),
                                                      QString::fromLatin1(members[selector & 3]));
    const int shape = (selector >> 2) & 3;
    if (shape == 0)
        message << text;
    else if (shape == 1)
        message << bytes;
    else if (shape == 2)
        message << text << QStringList{text, text};

    receiver() = {};
    QMetaObject::invokeMethod(&notifications(), "onSignal", Qt::DirectConnection, Q_ARG(QDBusMessage, message));

    const bool known = (selector & 3) != 3;
    const bool carriesText = shape == 0 || shape == 2;
    const bool withinLimit = text.toUtf8().size() <= 1024 * 1024;
    if (!known || (carriesText && !withinLimit)) {
        if (receiver().deliveries != 0)
            std::abort();
    } else if (receiver().deliveries != 1 || receiver().payload != (carriesText ? text.toStdString() : std::string()) ||
               receiver().payloadIsText != (shape != 1)) {
        std::abort();
    }
    driveInhibitCalls(data + 1, size - 1, text);
    driveCallQueue(data, size);
    return 0;
}
