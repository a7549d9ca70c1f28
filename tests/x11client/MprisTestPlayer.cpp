// A media player of the session bus for the real-desktop tests: a window of one colour whose process owns
// "org.mpris.MediaPlayer2.<NAME>" and answers the player's PlaybackStatus (and its title in Metadata).
// Each line on standard input ("Playing", "Paused", "Stopped") becomes the status, told to the bus with
// PropertiesChanged as players do. Prints one line once the window is shown and the name is owned.
// Usage: nokto_mpris_player RRGGBB X Y WIDTH HEIGHT NAME STATUS
#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

const QString playerPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString rootInterface = QStringLiteral("org.mpris.MediaPlayer2");
const QString playerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

// Answers property calls from raw D-Bus messages, with no adaptor classes. `m_status` is the only
// state that changes: setStatus writes it and properties() reads it for each Get and GetAll, both
// on the thread of the event loop.
class Player final : public QDBusVirtualObject {
public:
    Player(QString title, QString status) : m_title(std::move(title)), m_status(std::move(status)) {}

    void setStatus(const QString& status) {
        // Stored before the signal goes out, so a client that asks again on hearing it gets the
        // new status.
        m_status = status;
        QDBusMessage signal = QDBusMessage::createSignal(playerPath, propertiesInterface, "PropertiesChanged");
        // The three arguments are the interface, the changed values and the names of invalidated
        // properties. The last list is empty but has to be there for the signature "sa{sv}as".
        signal << playerInterface << QVariantMap{{"PlaybackStatus", m_status}} << QStringList();
        QDBusConnection::sessionBus().send(signal);
    }

    QString introspect(const QString&) const override { return {}; }

    // Returning true means a reply has been sent. False leaves the call to Qt, which answers it
    // with an error; this is what Set and playback commands get.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.interface() != propertiesInterface)
            return false;
        const QList<QVariant> args = message.arguments();
        // value() yields an empty QVariant when the argument is missing, where indexing would run
        // past the end of the list.
        const QString interface = args.value(0).toString();
        if (message.member() == "GetAll") {
            connection.send(message.createReply(QVariant::fromValue(properties(interface))));
            return true;
        }
        if (message.member() == "Get") {
            const QVariantMap all = properties(interface);
            const QString name = args.value(1).toString();
            if (!all.contains(name)) {
                connection.send(message.createErrorReply("org.freedesktop.DBus.Error.UnknownProperty", name));
                return true;
            }
            // Get must return a variant. The QDBusVariant provides that; without it the status
            // would go out as a plain string.
            connection.send(message.createReply(QVariant::fromValue(QDBusVariant(all.value(name)))));
            return true;
        }
        return false;
    }

private:
    // Builds the map anew on each call, so it holds the current status. An unknown interface gives
    // an empty map: GetAll then replies with no entries, and Get with UnknownProperty.
    QVariantMap properties(const QString& interface) const {
        if (interface == rootInterface)
            return {{"Identity", m_title}, {"CanQuit", false}, {"CanRaise", false}};
        if (interface == playerInterface)
            return {{"PlaybackStatus", m_status},
                    {"Metadata", QVariantMap{{"xesam:title", m_title}}},
                    {"CanPlay", true},
                    {"CanPause", true}};
        return {};
    }

    QString m_title;
    QString m_status;
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 8) {
        std::fprintf(stderr, "usage: %s RRGGBB X Y WIDTH HEIGHT NAME STATUS\n", argv[0]);
        return 2;
    }
    QApplication app(argc, argv);
    const QString name = argv[6];
    QWidget window;
    window.setWindowTitle(name);
    window.setAutoFillBackground(true);
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, QColor(QString("#") + argv[1]));
    window.setPalette(palette);
    window.setGeometry(QString(argv[2]).toInt(), QString(argv[3]).toInt(), QString(argv[4]).toInt(),
                       QString(argv[5]).toInt());

    Player player(name, argv[7]);
    QDBusConnection bus = QDBusConnection::sessionBus();
    // The object is registered before the name, so a client that sees the name appear can query
    // the player at once. Registering the name also fails when another process already owns it.
    if (!bus.registerVirtualObject(playerPath, &player) ||
        !bus.registerService("org.mpris.MediaPlayer2." + name)) {
        std::fprintf(stderr, "no session bus\n");
        return 1;
    }
    // Brings standard input into Qt's event loop, so status lines and D-Bus calls are handled in
    // turn and need no lock.
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    std::string pending;
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[256];
        const ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
        if (got <= 0) {
            // At its end the input stays readable for good, and the notifier would fire without
            // pause. The player goes on running with its last status.
            input.setEnabled(false);
            return;
        }
        pending.append(buffer, std::size_t(got));
        // The erase runs after each line has been used. "Paused\nPlay" sets Paused and keeps
        // "Play" until the rest arrives.
        for (std::size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1))
            player.setStatus(QString::fromStdString(pending.substr(0, end)));
    });
    window.show();
    // The timer can fire only once exec() is running, so the line comes after the loop has had 300
    // ms to show the window. The name is already owned by then.
    QTimer::singleShot(300, [] {
        std::printf("ready\n");
        std::fflush(stdout);
    });
    return app.exec();
}
