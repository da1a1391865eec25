#!/usr/bin/env python3
"""Plants one file per forbidden pattern in an empty tree and checks that
scripts/lint names it (and that the safe forms next to them pass).

Usage: lint_test.py PATH_TO_LINT
"""
import os
import subprocess
import sys
import tempfile

CORO = 'QCoro::Task<> f()\n{\n%s\n}\n'

# (what, file, source, expected message part or None when it must pass)
CASES = [
    ('capturing lambda in co_await', 'app/a.cpp',
     CORO % '    auto r = co_await runOnWorker([input] { return encode(input); });', 'lambda with captures [input]'),
    ('init-capture in co_await, over lines', 'standins/a.cpp',
     CORO % '    co_await call(\n        x,\n        [s = std::string(n)]() mutable { return s; });', 'lambda with captures'),
    ('copy-all capture in co_await', 'tests/a_test.cpp',
     CORO % '    co_await call([=] { return y; });', 'lambda with captures [=]'),
    ('braced aggregate in co_await', 'host/a.cpp',
     CORO % '    co_await service.init(InitParams{home, 3});', 'braced temporary InitParams{...}'),
    ('qualified template aggregate in co_await', 'plugins/a.cpp',
     CORO % '    co_await take(ns::Box<int>{v});', 'braced temporary Box{...}'),
    ('bare braced argument in co_await', 'app/b.cpp',
     CORO % '    co_await take({home, 3});', 'braced argument {...}'),
    ('aggregate elsewhere in the full-expression', 'app/c.cpp',
     CORO % '    int n = co_await count() + Agg{s}.size;', 'braced temporary Agg{...}'),
    ('co_await in an if condition', 'app/d.cpp',
     CORO % '    if (co_await ready())\n        go();', 'co_await inside a condition'),
    ('co_await in a while condition', 'tests/d_test.cpp',
     CORO % '    while (!(co_await done())) {}', 'co_await inside a condition'),
    ('co_await in a for condition', 'app/e.cpp',
     CORO % '    for (int i = 0; co_await more(i); ++i) {}', 'co_await inside a condition'),
    ('ignoreSslErrors', 'app/f.cpp', 'void f(QNetworkReply* r) { r->ignoreSslErrors(); }\n', 'ignoreSslErrors'),
    ('QJsonObject', 'app/g.cpp', '#include <QJsonObject>\nQJsonObject f();\n', 'QJsonObject'),
    ('QJsonDocument', 'app/h.cpp', 'auto d = QJsonDocument::fromJson(bytes);\n', 'QJsonDocument'),
    ('QEventLoop', 'app/i.cpp', 'void f() { QEventLoop loop; loop.exec(); }\n', 'QEventLoop'),
    ('waitForFinished', 'app/j.cpp', 'void f(QProcess& p) { p.waitForFinished(1000); }\n', 'waitFor'),
    ('waitForReadyRead through a pointer', 'app/k.cpp', 'void f(QIODevice* d) { d->waitForReadyRead(-1); }\n',
     'waitFor'),
    ('QDialog::exec', 'app/l.cpp', 'int f(Picker& d) { return d.QDialog::exec(); }\n', 'exec()'),
    ('exec() on a dialog', 'app/m.cpp', 'void f() { QFileDialog dialog; dialog.exec(); }\n', 'exec()'),
    ('exec() through a pointer', 'app/n.cpp', 'void f(QMessageBox* box) { box->exec(); }\n', 'exec()'),
    ('QMessageBox static', 'app/o.cpp', 'void f() { QMessageBox::warning(nullptr, t, m); }\n', 'QMessageBox'),

    ('safe coroutine forms', 'app/safe.cpp', CORO % '\n'.join([
        '    auto encode = [input] { return encodeText(input); };',
        '    QString text = co_await runOnWorker(std::move(encode));',
        '    const InitParams params{home, 3};',
        '    co_await service.init(params);',
        '    co_await call([] { return 1; });',
        '    co_await call([this] { return member_; });',
        '    co_await call([&a, &b] { return a + b; });',
        '    co_await call([&] { return a; });',
        '    co_await take(QString{}, std::vector<int>{1, 2}, values[i]);',
        '    co_await take(QStringLiteral("x"), makeParams());',
        '    auto task = service.init(InitParams{home, 3});',
        '    const bool ok = co_await std::move(task);',
        '    if (ok) { co_await after(); }',
        '    co_await flight.run([]() -> QCoro::Task<int> { co_return Agg{1}.n; });',
        '    // co_await take(Agg{x}); in a comment',
        '    const char* s = "co_await take(Agg{x}); while (co_await f())";',
        '    co_return Agg{a, b};',
    ]), None),
    ('blocking helpers are fine in tests', 'tests/support/helper.h',
     'void f(QProcess& p) { QEventLoop loop; p.waitForFinished(); QJsonObject o; }\n', None),
    ('words in comments and own names are fine in app', 'app/p.cpp',
     '// never QEventLoop or ignoreSslErrors here\nQCoro::Task<bool> killCoreProcess(bool waitForClose);\n'
     'void g(SqliteConnection& db) { db.exec("BEGIN"); }\n', None),
]


def run_lint(lint, root):
    return subprocess.run([sys.executable, lint, root], capture_output=True, text=True)


def main(lint):
    failures = []
    for what, rel, source, expected in CASES:
        with tempfile.TemporaryDirectory() as root:
            path = os.path.join(root, rel)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, 'w', encoding='utf-8') as f:
                f.write(source)
            result = run_lint(lint, root)
            if expected is None:
                if result.returncode != 0:
                    failures.append('%s: flagged a safe file:\n%s' % (what, result.stdout))
            elif result.returncode != 1 or rel + ':' not in result.stdout or expected not in result.stdout:
                failures.append('%s: not caught (exit %d):\n%s%s' % (what, result.returncode, result.stdout,
                                                                      result.stderr))
    with tempfile.TemporaryDirectory() as root:  # an empty tree is clean
        if run_lint(lint, root).returncode != 0:
            failures.append('an empty tree was flagged')
    for failure in failures:
        print(failure)
    print('%d of %d cases failed' % (len(failures), len(CASES) + 1))
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1]))
