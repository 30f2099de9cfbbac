// window_bus_peer: a stand-in process for the window-bus tests and for later tests of start-up, login and
// dispatch. It joins the bus, makes the windows it is told to, holds named mutexes, writes what happens to a
// log file, and exits on "KestrumMsg" code 4 or when any of its windows is closed.
//
//   window_bus_peer --log FILE [--mutex NAME]... [WINDOW]... [ACTION]...
//
//   --log FILE        append one line per event (fields separated by tabs, each line flushed at once):
//                       registered <KestrumMsg number>
//                       mutex <name> <result of NamedMutex::Create, 0 created, 183 already exists, -1 failed>
//                       ready <pid>                       (every window made, mutexes held, bus joined)
//                       msg <window title> <code> <lParam>   (a "KestrumMsg" posted or sent to a window)
//                       found <title> <pid>|none          (an --find action)
//                       result <window title> <n>         (the window was closed; n is the dialog's result)
//   --mutex NAME      create the named mutex initially owned and hold it until the process ends
//   --pose PID        also take the bus name of process PID, as a stray client posing as another process would
//
//   WINDOW:  --window TITLE  a QDialog titled TITLE, shown; the options after it apply to it:
//     --class NAME    its window class (default "#32770")
//     --hidden        registered but never shown
//     --modal         shown with exec() once all windows exist (at most one window), so every message
//                     reaches the process inside a nested modal loop
//     --answer N      the answer to code 7 (default 0; every other code answers 0)
//     --answer none   no message handler at all: messages to it are not answered and not logged
//     --delay MS      block for MS milliseconds before answering code 7
//
//   ACTION (run in order once ready):
//     --post CODE     broadcast "KestrumMsg" with CODE, lParam 0
//     --find TITLE    look for a window with exactly this title in every process and log the result
#include <QApplication>
#include <QDBusConnection>
#include <QDialog>
#include <QFile>
#include <QStringList>
#include <QThread>
#include <QTimer>
#include <memory>
#include <optional>
#include <vector>

#include "platform/named_mutex.h"
#include "ui/window_bus/window_bus.h"

namespace {

using namespace kestrum;

struct WindowSpec {
    QString title = {};
    QString className = {};
    bool hidden = false;
    bool modal = false;
    bool hasHandler = true;
    qint64 answer = 0;
    int delayMs = 0;
};

struct Action {
    enum class Kind { Post, Find } kind;
    QString value;
};

struct Options {
    QString logPath;
    QStringList mutexes;
    QStringList posedPids;
    std::vector<WindowSpec> windows;
    std::vector<Action> actions;
};

QString logPath;

void Log(const QStringList& fields) {
    QFile file(logPath);
    if (file.open(QIODevice::Append | QIODevice::Text)) {
        file.write(fields.join(QLatin1Char('\t')).toUtf8() + '\n');
    }
}

std::optional<Options> Parse(const QStringList& args) {
    Options options;
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& arg = args[i];
        const bool hasValue = i + 1 < args.size();
        const bool forWindow = !options.windows.empty();
        if (arg == "--log" && hasValue) {
            options.logPath = args[++i];
        } else if (arg == "--mutex" && hasValue) {
            options.mutexes.append(args[++i]);
        } else if (arg == "--pose" && hasValue) {
            options.posedPids.append(args[++i]);
        } else if (arg == "--window" && hasValue) {
            options.windows.push_back(WindowSpec{args[++i]});
        } else if (arg == "--class" && hasValue && forWindow) {
            options.windows.back().className = args[++i];
        } else if (arg == "--hidden" && forWindow) {
            options.windows.back().hidden = true;
        } else if (arg == "--modal" && forWindow) {
            options.windows.back().modal = true;
        } else if (arg == "--answer" && hasValue && forWindow) {
            const QString value = args[++i];
            bool ok = true;
            if (value == "none") {
                options.windows.back().hasHandler = false;
            } else {
                options.windows.back().answer = value.toLongLong(&ok);
            }
            if (!ok) {
                return std::nullopt;
            }
        } else if (arg == "--delay" && hasValue && forWindow) {
            options.windows.back().delayMs = args[++i].toInt();
        } else if (arg == "--post" && hasValue) {
            options.actions.push_back({Action::Kind::Post, args[++i]});
        } else if (arg == "--find" && hasValue) {
            options.actions.push_back({Action::Kind::Find, args[++i]});
        } else {
            return std::nullopt;
        }
    }
    const auto modalCount = std::count_if(options.windows.begin(), options.windows.end(),
                                          [](const WindowSpec& wanted) { return wanted.modal; });
    if (options.logPath.isEmpty() || modalCount > 1) {
        return std::nullopt;
    }
    return options;
}

void RunActions(const std::vector<Action>& actions) {
    for (const Action& action : actions) {
        if (action.kind == Action::Kind::Post) {
            ui::BroadcastWindowMessage(ui::KestrumMessage(), action.value.toUInt());
        } else {
            const auto found = ui::FindWindow({.title = action.value});
            Log({"found", action.value, found ? QString::number(found->pid) : QStringLiteral("none")});
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const auto options = Parse(app.arguments());
    if (!options) {
        qCritical("window_bus_peer: bad arguments (see the top of window_bus_peer.cpp)");
        return 2;
    }
    logPath = options->logPath;
    ui::StartWindowBus();
    Log({"registered", QString::number(ui::KestrumMessage())});

    for (const QString& pid : options->posedPids) {
        QDBusConnection::sessionBus().registerService(QStringLiteral("org.kestrum.Windows.p") + pid);
    }

    std::vector<std::unique_ptr<platform::NamedMutex>> mutexes;
    for (const QString& name : options->mutexes) {
        auto mutex = std::make_unique<platform::NamedMutex>();
        const auto result = mutex->Create(name.toStdU16String(), true);
        Log({"mutex", name, QString::number(static_cast<int>(result))});
        mutexes.push_back(std::move(mutex));
    }

    std::vector<std::unique_ptr<QDialog>> windows;
    QDialog* modal = nullptr;
    for (const WindowSpec& wanted : options->windows) {
        auto window = std::make_unique<QDialog>();
        window->setWindowTitle(wanted.title);
        if (!wanted.className.isEmpty()) {
            ui::SetWindowClass(window.get(), wanted.className);
        }
        if (wanted.hasHandler) {
            ui::SetWindowMessageHandler(window.get(), [wanted](quint32 code, qint64 lParam) -> qint64 {
                Log({"msg", wanted.title, QString::number(code), QString::number(lParam)});
                if (code == static_cast<quint32>(ui::KestrumMsgCode::QuitTarget)) {
                    QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
                }
                if (code != static_cast<quint32>(ui::KestrumMsgCode::QueryHeldPassword)) {
                    return 0;
                }
                if (wanted.delayMs > 0) {
                    QThread::msleep(static_cast<unsigned long>(wanted.delayMs));
                }
                return wanted.answer;
            });
        }
        QObject::connect(window.get(), &QDialog::finished, qApp, [title = wanted.title](int result) {
            Log({"result", title, QString::number(result)});
            QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
        });
        if (wanted.modal) {
            modal = window.get();
        } else if (!wanted.hidden) {
            window->show();
        } else if (wanted.className.isEmpty() && !wanted.hasHandler) {
            // Nothing else would make a never-shown window known.
            ui::SetWindowClass(window.get(), ui::kDialogWindowClass);
        }
        windows.push_back(std::move(window));
    }

    if (modal != nullptr) {
        QTimer::singleShot(0, qApp, [modal] { modal->exec(); });
    }
    // Queued after the modal run, so ready is told from inside its loop and every message comes after it.
    QTimer::singleShot(0, qApp, [&options] {
        Log({"ready", QString::number(QCoreApplication::applicationPid())});
        RunActions(options->actions);
    });
    return app.exec();
}
