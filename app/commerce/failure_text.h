#pragma once
// A failure as the commerce pages show it: its text without "Exception: ",
// behind a localised prefix joined the same way in every language.
//
//   joinFailure(m.failedGetOrderInfo(), withoutExceptionPrefix(failureText(error)));
//   // "Failed to get order info: timed out", "获取订单数据失败: timed out"

#include <exception>

#include <QString>

namespace corvanta::commerce {

// text with every "Exception: " removed.
QString withoutExceptionPrefix(const QString& text);

// A TextError's text, else an exception's what(); a thrown text as it is;
// "" for no failure.
QString failureText(std::exception_ptr error);
// The failure being handled, without "Exception: "; call it in a catch.
QString currentFailure();

// prefix without its trailing blanks and one trailing ":" or "：", then ": "
// and detail. The tables end such prefixes in ": ", ":" or nothing, so a
// plain join would double or drop the colon. A detail that already opens
// with the prefix's words (the endpoint's own prefix) does not get them
// again: "Failed to cancel order: Failed to cancel order: busy" reads
// "Failed to cancel order: busy".
QString joinFailure(const QString& prefix, const QString& detail);

// Whether text opens with prefix's words (prefix without its trailing blanks
// and one trailing colon), followed by its end, a colon or a comma. An empty
// prefix opens nothing.
bool opensWithPrefix(const QString& text, const QString& prefix);

}  // namespace corvanta::commerce
