#pragma once
// Drives tests/host/test_host_main.cpp as a child process, line by line.

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

namespace corvanta::test {

class TestHostProcess {
public:
    TestHostProcess(QStringList arguments, const QProcessEnvironment& environment);
    ~TestHostProcess();

    // Waits (bounded) until a line equal to line has come, at least count times.
    bool waitForLine(const QString& line, int count = 1);
    // Waits for "pong": every line the host printed before it has come.
    bool ping();
    bool quitEvent();
    void signal(int number);
    // Waits (bounded) for the process to end.
    bool waitForEnd();

    int countOf(const QString& line) const { return int(lines_.count(line)); }
    const QStringList& lines() const { return lines_; }
    // The value after a "<key> " line, e.g. "child 123" gives 123.
    qint64 valueOf(const QString& key) const;
    QString standardError() { return QString::fromUtf8(process_.readAllStandardError()); }
    bool isRunning() const { return process_.state() == QProcess::Running; }
    int exitCode() const { return process_.exitCode(); }
    QProcess::ExitStatus exitStatus() const { return process_.exitStatus(); }

private:
    void take();

    QProcess process_;
    QByteArray partial_;
    QStringList lines_;
};

QString testHostPath();

}  // namespace corvanta::test
