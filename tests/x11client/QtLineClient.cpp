// A Qt window with one line edit, for the real-desktop tests of a click on a dark text field: the window
// fills with its colour, the edit sits 50 px from its left and 80 px from its top (300 × 40), and every
// change of the edit's text is written to the given file. With "button" last, a push button (120 × 40) sits
// 50 px from the left and 140 px from the top, next in the focus chain. Prints one line once the window is
// shown. Usage: nokto_qt_line_client RRGGBB X Y WIDTH HEIGHT TEXTFILE [button]
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTextStream>
#include <QTimer>
#include <QWidget>

#include <cstdio>

int main(int argc, char** argv) {
    const bool withButton = argc == 8 && QString(argv[7]) == "button";
    if (argc != 7 && !withButton) {
        std::fprintf(stderr, "usage: %s RRGGBB X Y WIDTH HEIGHT TEXTFILE [button]\n", argv[0]);
        return 2;
    }
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle("line client");
    window.setAutoFillBackground(true);
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, QColor(QString("#") + argv[1]));
    window.setPalette(palette);
    window.setGeometry(QString(argv[2]).toInt(), QString(argv[3]).toInt(), QString(argv[4]).toInt(),
                       QString(argv[5]).toInt());
    QLineEdit edit(&window);
    edit.setGeometry(50, 80, 300, 40);
    edit.setAccessibleName("search");
    QPushButton button("OK", &window);
    button.setGeometry(50, 140, 120, 40);
    button.setVisible(withButton);
    const QString path = argv[6];
    QObject::connect(&edit, &QLineEdit::textChanged, [path](const QString& text) {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            QTextStream(&file) << text;
    });
    window.show();
    QTimer::singleShot(300, [] {
        std::printf("ready\n");
        std::fflush(stdout);
    });
    return app.exec();
}
