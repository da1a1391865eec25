#pragma once
// Readable gtest output for Qt values; force-included into every test.

#include <ostream>

#include <QByteArray>
#include <QString>

inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

inline void PrintTo(const QByteArray& b, std::ostream* os)
{
    *os << '"' << b.toStdString() << '"';
}
