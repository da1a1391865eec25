/*
 * Runs the test host as a child process and exchanges lines of text with it. Its output is cut
 * into whole lines by take(), which the readyRead signal calls, and the waiting methods process
 * events until the wanted line has come or the process has ended. The counting and reading methods
 * look only at lines collected so far, so a test waits first and asks afterwards.
 */
#include "test_host_process.h"

#include <signal.h>

#include "support/run_task.h"

namespace corvanta::test {

QString testHostPath()
{
    return QStringLiteral(CORVANTA_TEST_HOST_PATH);
}

TestHostProcess::TestHostProcess(QStringList arguments, const QProcessEnvironment& environment)
{
    process_.setProcessEnvironment(environment);
    QObject::connect(&process_, &QProcess::readyReadStandardOutput, [this] { take(); });
    process_.start(testHostPath(), arguments);
}

TestHostProcess::~TestHostProcess()
{
    if (process_.state() != QProcess::NotRunning) {
        process_.kill();
        process_.waitForFinished(5000);
    }
}

void TestHostProcess::take()
{
    partial_ += process_.readAllStandardOutput();
    // A chunk can hold several lines or stop inside one: "ab\ncd" adds the line "ab" and leaves
    // "cd" in partial_ until its line break comes.
    for (qsizetype end = partial_.indexOf('\n'); end >= 0; end = partial_.indexOf('\n')) {
        lines_ << QString::fromUtf8(partial_.left(end));
        partial_.remove(0, end + 1);
    }
}

bool TestHostProcess::waitForLine(const QString& line, int count)
{
    // The end of the process also stops the wait, so the count is checked once more: an exit
    // before the line came gives false.
    return processEventsUntil([&] { return lines_.count(line) >= count || process_.state() == QProcess::NotRunning; })
           && lines_.count(line) >= count;
}

bool TestHostProcess::ping()
{
    // Counted before writing, so that the pong of an earlier ping can't answer this one.
    const int before = countOf(QStringLiteral("pong"));
    process_.write("ping\n");
    return waitForLine(QStringLiteral("pong"), before + 1);
}

bool TestHostProcess::quitEvent()
{
    return process_.write("quit\n") == 5;
}

void TestHostProcess::signal(int number)
{
    ::kill(pid_t(process_.processId()), number);
}

bool TestHostProcess::waitForEnd()
{
    return processEventsUntil([&] { return process_.state() == QProcess::NotRunning; });
}

qint64 TestHostProcess::valueOf(const QString& key) const
{
    for (const QString& line : lines_) {
        if (line.startsWith(key + QLatin1Char(' ')))
            return line.mid(key.size() + 1).toLongLong();
    }
    return -1;
}

}  // namespace corvanta::test
