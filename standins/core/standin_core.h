#pragma once
// The stand-in core process: runs the scenario's start actions, connects to
// the app's socket, reads request lines, answers them through the engine as
// the scenario bends the replies, and ends when the socket closes.

#include <map>
#include <string>
#include <utility>
#include <vector>

#include <QByteArray>
#include <QLocalSocket>
#include <QObject>
#include <qcoro/qcorotask.h>

#include "core_engine.h"
#include "output.h"
#include "scenario.h"

namespace corvanta::standins {

class Recorder;

class StandinCore : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StandinCore)

public:
    StandinCore(Scenario scenario, Recorder& recorder, QString socketPath, QObject* parent = nullptr);

    void start();
    void onSigterm();

private:
    QCoro::Task<> run();
    // Returns false when an exit action ended the list.
    QCoro::Task<bool> runActions(std::vector<Action> actions);
    void onConnected();
    void openExtraConnection();
    void onReadyRead();
    void handleLine(QByteArray line);
    QCoro::Task<> serve(base::Json request);
    base::Json replyLine(const std::string& id, const std::string& method, const Outcome& outcome,
                         const std::optional<Rule>& rule) const;

    Scenario scenario_;
    Recorder& recorder_;
    QString socketPath_;
    CoreEngine engine_;
    Output output_;
    QLocalSocket socket_;
    QByteArray buffer_;
    qsizetype scanned_ = 0;
    bool connected_ = false;
    std::map<std::string, int> calls_;
    std::vector<std::pair<base::Json, Framing>> held_;  // replies kept back by hold
};

}  // namespace corvanta::standins
