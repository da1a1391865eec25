// corvantaPanel: serves subscription files on 127.0.0.1 for trying the app by
// hand. Usage: corvantaPanel <routes.json> [port]
//
// routes.json: {"/sub": {"status": 200, "file": "profile.yaml",
//                        "headers": [["subscription-userinfo", "upload=1; total=9"]]}}
// A relative file is read next to routes.json.

#include <cstdio>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "base/json.h"
#include "panel_server.h"

using corvanta::standins::PanelServer;

namespace {

QByteArray readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path.toStdString());
    return file.readAll();
}

void addRoutes(PanelServer& panel, const QString& routesPath)
{
    const QDir base = QFileInfo(routesPath).absoluteDir();
    const auto routes = corvanta::base::parseJson(readFile(routesPath).toStdString());
    for (const auto& [path, route] : routes.items()) {
        PanelServer::Reply reply;
        reply.status = route.value("status", 200);
        if (route.contains("file"))
            reply.body = readFile(base.filePath(QString::fromStdString(route.at("file").get<std::string>())));
        for (const auto& header : route.value("headers", corvanta::base::Json::array()))
            reply.headers.append({QByteArray::fromStdString(header.at(0).get<std::string>()),
                                  QByteArray::fromStdString(header.at(1).get<std::string>())});
        panel.serve(QByteArray::fromStdString(path), reply);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: corvantaPanel <routes.json> [port]\n");
        return 2;
    }
    PanelServer panel(args.size() > 2 ? args[2].toUShort() : 0);
    if (!panel.isListening()) {
        std::fprintf(stderr, "corvantaPanel: %s\n", qPrintable(panel.errorString()));
        return 1;
    }
    try {
        addRoutes(panel, args[1]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "corvantaPanel: %s\n", e.what());
        return 1;
    }
    std::printf("listening on %s\n", qPrintable(panel.url(QString())));
    std::fflush(stdout);
    return app.exec();
}
