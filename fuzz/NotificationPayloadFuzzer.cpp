// The tool's notifications ("status", "news", "claude") arrive as D-Bus signals that any program of the
// user's session can send, with any arguments. The first byte picks the notification and the arguments'
// shape; the rest is the payload. What is delivered must be exactly the text that was sent; a message whose
// argument is not text arrives once, as one without a payload.
#include "backends/linux/DBusNotifications.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDBusMessage>
#include <QMetaObject>
#include <QString>
#include <QStringList>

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
    return 0;
}
