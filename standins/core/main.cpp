// tessavoCore, the stand-in proxy core: tessavoCore <socket path>.
// TESSAVO_SCENARIO names a scenario file, TESSAVO_RECORD a file that gets
// what the core received. See README.md.

#include <cstdio>

#include <QCoreApplication>
#include <QTimer>

#include "recorder.h"
#include "scenario.h"
#include "sigterm_watch.h"
#include "standin_core.h"

using namespace corvanta::standins;

int main(int argc, char** argv)
{
    // First, so a SIGTERM that comes early is already ours.
    QCoreApplication app(argc, argv);
    SigtermWatch sigterm;
    if (argc != 2) {
        std::fputs("usage: tessavoCore <socket path>\n", stderr);
        return 2;
    }
    Scenario scenario;
    try {
        scenario = loadScenario(qEnvironmentVariable("TESSAVO_SCENARIO"));
    } catch (const ScenarioError& e) {
        std::fprintf(stderr, "tessavoCore: %s\n", e.what());
        return 2;
    }
    Recorder recorder(qEnvironmentVariable("TESSAVO_RECORD"));
    StandinCore core(std::move(scenario), recorder, QString::fromLocal8Bit(argv[1]));
    QObject::connect(&sigterm, &SigtermWatch::received, &core, &StandinCore::onSigterm);
    // Started from the loop, so an exit in the first steps ends exec().
    QTimer::singleShot(0, &core, &StandinCore::start);
    return app.exec();
}
