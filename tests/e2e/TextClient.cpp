// A separate X client with one text field, for the end-to-end hotkey test: it stands for the
// video editor that has the focus while the user presses Vorlane's hotkeys. Usage:
//   vorlane-test-textclient <folder> <x> <y>
// It writes into <folder>: "window" (its X window id, once shown), "text" (the field's text,
// rewritten at every change) and "keys" (one line per key press the field received: the Qt key,
// the modifiers and the text, in hexadecimal).
#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QSaveFile>

namespace {

void WriteWhole(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(bytes);
        file.commit();
    }
}

class KeyLog final : public QObject {
public:
    KeyLog(QObject* field, QString path) : field_(field), path_(std::move(path)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == field_ && event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            QFile file(path_);
            if (file.open(QIODevice::Append)) {
                file.write(QByteArray::number(key->key(), 16) + ' ' +
                           QByteArray::number(static_cast<int>(key->modifiers()), 16) + ' ' +
                           key->text().toUtf8().toHex() + '\n');
            }
        }
        return false;
    }

private:
    QObject* field_;
    QString path_;
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 4) {
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QPlainTextEdit field;
    field.setWindowTitle(QStringLiteral("vorlane-test-textclient"));
    field.setGeometry(QString::fromLocal8Bit(argv[2]).toInt(),
                      QString::fromLocal8Bit(argv[3]).toInt(), 400, 200);
    KeyLog log(&field, folder + QStringLiteral("/keys"));
    app.installEventFilter(&log);
    QObject::connect(&field, &QPlainTextEdit::textChanged, &field, [&] {
        WriteWhole(folder + QStringLiteral("/text"), field.toPlainText().toUtf8());
    });
    field.show();
    WriteWhole(folder + QStringLiteral("/window"), QByteArray::number(field.winId()));
    return app.exec();
}
