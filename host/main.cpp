// The host executable: owns the application object and the main window, which
// stays hidden until the application library shows it.

#include <QApplication>
#include <QMainWindow>

extern "C" void corvantaAppMain(QMainWindow* window);

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Corvanta"));
    QApplication::setOrganizationName(QStringLiteral("Corvanta"));
    app.setQuitOnLastWindowClosed(false);

    QMainWindow window;
    corvantaAppMain(&window);
    return app.exec();
}
