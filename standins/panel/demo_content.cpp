// Knowledge articles, notices, tickets with their threads, the traffic log.

#include "demo_panel.h"
#include "demo_support.h"

namespace corvanta::standins {

using namespace demo;

// The list form stops before the thread, so a "message" key is present only when withThread is
// set.
Json DemoPanel::ticketJson(const Ticket& t, bool withThread) const
{
    Json out = {{"id", t.id},           {"user_id", t.userId},         {"subject", t.subject},
                {"level", t.level},     {"status", t.status},          {"reply_status", t.replyStatus},
                {"created_at", t.createdAt}, {"updated_at", t.updatedAt}};
    if (!withThread)
        return out;
    Json thread = Json::array();
    // Staff messages carry user id 0, so is_me is false for them and true for those of the
    // ticket's owner. A message has no edit time of its own, so updated_at repeats created_at.
    for (const TicketMessage& m : t.messages)
        thread.push_back({{"id", m.id},
                          {"user_id", m.userId},
                          {"ticket_id", t.id},
                          {"message", m.message},
                          {"created_at", m.createdAt},
                          {"updated_at", m.createdAt},
                          {"is_me", m.userId == t.userId}});
    out["message"] = thread;
    return out;
}

// The ticket is appended to state_.tickets and the result refers to that stored element, not to a
// copy. The bool in each message pair is true for the owner and false for staff.
DemoPanel::Ticket& DemoPanel::addTicket(const Account& owner, const QString& subject, int level, int status,
                                        int replyStatus, std::int64_t createdAt,
                                        const std::vector<std::pair<bool, QString>>& messages)
{
    Ticket t;
    t.id = ++state_.nextId;
    t.userId = owner.id;
    t.subject = subject;
    t.level = level;
    t.status = status;
    t.replyStatus = replyStatus;
    t.createdAt = t.updatedAt = createdAt;
    std::int64_t at = createdAt;
    // Ticket and messages draw ids from one counter: a ticket with id 41 and two messages gives
    // them 42 and 43. Message times rise by one second each from createdAt, which keeps the thread
    // in order, while updatedAt stays at createdAt.
    for (const auto& [mine, text] : messages)
        t.messages.push_back({++state_.nextId, mine ? owner.id : 0, text, at++});
    state_.tickets.push_back(std::move(t));
    return state_.tickets.back();
}

void DemoPanel::addContentRoutes()
{
    user("/user/knowledge/fetch", [this](const Request& request, Account&) {
        const auto query = fields(request.query);
        QString language = field(query, "language");
        if (language.isEmpty())
            language = QStringLiteral("zh-CN");
        const auto articles = state_.knowledge.find(language);
        // A non-empty id ends in this branch, with one article or a failure, and never falls
        // through to the list.
        if (const QString id = field(query, "id"); !id.isEmpty()) {
            if (articles != state_.knowledge.end()) {
                for (const Json& a : articles->second) {
                    // toInt gives no value for text that is not a number; such an id matches no
                    // article and ends in the failure below.
                    if (toInt(id) && a["id"] == *toInt(id))
                        return data(a);
                }
            }
            return failure(500, "文章不存在");
        }
        // Grouped by category; a language without articles is an empty list, as the panel sends it.
        Json grouped = Json::object();
        if (articles != state_.knowledge.end()) {
            for (const Json& a : articles->second) {
                Json item = {{"id", a["id"]}, {"category", a["category"]}, {"title", a["title"]}};
                // An article never updated has no "updated_at" in the list either.
                if (a.contains("updated_at"))
                    item["updated_at"] = a["updated_at"];
                // Indexing with a new category creates a null value, which push_back then turns
                // into an array, so groups need no setup.
                grouped[a["category"].get<std::string>()].push_back(std::move(item));
            }
        }
        return data(grouped.empty() ? Json::array() : grouped);
    });

    user("/user/notice/fetch", [this](const Request&, Account&) {
        // Works on a copy, so the stored notices keep their {base} placeholder and it is filled in
        // again for each request.
        Json notices = state_.notices;
        for (Json& n : notices) {
            // The contains test must come first: indexing a missing key on a non-const Json would
            // add a null img_url to the notice.
            if (n.contains("img_url") && n["img_url"].is_string()) {
                QString url = QString::fromStdString(n["img_url"].get<std::string>());
                n["img_url"] = url.replace(QStringLiteral("{base}"), base()).toStdString();
            }
        }
        return jsonReply(200, Json{{"data", notices}, {"total", notices.size()}});
    });

    user("/user/ticket/fetch", [this](const Request& request, Account& a) {
        if (const QString id = field(fields(request.query), "id"); !id.isEmpty()) {
            for (const Ticket& t : state_.tickets) {
                // The owner is compared as well as the id, so another account's ticket gets the
                // same answer as one that does not exist.
                if (t.userId == a.id && toInt(id) == t.id)
                    return data(ticketJson(t, true));
            }
            return failure(500, "工单不存在");
        }
        Json list = Json::array();
        // Walks backwards so that the ticket added last comes first in the list.
        for (auto it = state_.tickets.rbegin(); it != state_.tickets.rend(); ++it) {
            if (it->userId == a.id)
                list.push_back(ticketJson(*it, false));
        }
        return data(list);
    });

    // Shared by reply and close. It returns a pointer into state_.tickets so that the caller
    // changes the stored ticket, or nullptr when the id is missing, not a number or belongs to
    // another account. The handlers capture it by copy because this local is gone by the time they
    // run.
    const auto ownTicket = [this](const std::map<QString, QString>& form, const Account& a) -> Ticket* {
        for (Ticket& t : state_.tickets) {
            if (t.userId == a.id && toInt(field(form, "id")) == t.id)
                return &t;
        }
        return nullptr;
    };

    user("/user/ticket/reply", [this, ownTicket](const Request& request, Account& a) {
        const auto form = fields(request.body);
        Ticket* t = ownTicket(form, a);
        if (!t)
            return failure(500, "工单不存在");
        if (t->status == 1)
            return failure(500, "已关闭的工单无法回复");
        // Trimming serves the emptiness test alone; the message is stored with its blanks.
        if (field(form, "message").trimmed().isEmpty())
            return failure(500, "消息不能为空");
        t->messages.push_back({++state_.nextId, a.id, field(form, "message"), now()});
        // A user's message sets the reply status to 0 and a staff message sets it to 1, here, in
        // the delayed answer and in save.
        t->replyStatus = 0;
        t->updatedAt = now();
        if (options_.ticketAnswerDelayMs) {
            // The timer takes the id and not the pointer, since state_.tickets may have changed by
            // the time it fires.
            const std::int64_t id = t->id;
            // The handle is kept so the destructor can cancel the timer, whose callback uses this.
            pendingAnswers_.push_back(base::scheduler().singleShot(base::Millis(*options_.ticketAnswerDelayMs), [this, id] {
                for (Ticket& open : state_.tickets) {
                    // A ticket closed during the delay gets no answer.
                    if (open.id != id || open.status != 0)
                        continue;
                    open.messages.push_back({++state_.nextId, 0, QStringLiteral("Thanks, we are looking into it."), now()});
                    open.replyStatus = 1;
                    open.updatedAt = now();
                }
            }));
        }
        return data(true);
    });

    user("/user/ticket/close", [this, ownTicket](const Request& request, Account& a) {
        Ticket* t = ownTicket(fields(request.body), a);
        if (!t)
            return failure(500, "工单不存在");
        // There is no check of the current status, so closing a closed ticket succeeds as well and
        // renews updatedAt.
        t->status = 1;
        t->updatedAt = now();
        return data(true);
    });

    user("/user/ticket/save", [this](const Request& request, Account& a) {
        const auto form = fields(request.body);
        // An account can have one open ticket at a time; this is tested before the form's fields,
        // so it is the failure reported when both apply.
        for (const Ticket& t : state_.tickets) {
            if (t.userId == a.id && t.status == 0)
                return failure(500, "存在未关闭的工单");
        }
        if (field(form, "subject").trimmed().isEmpty() || field(form, "message").trimmed().isEmpty())
            return failure(500, "工单主题和内容不能为空");
        Ticket t;
        t.id = ++state_.nextId;
        t.userId = a.id;
        t.subject = field(form, "subject");
        // A missing or non-numeric level becomes 0.
        t.level = static_cast<int>(toInt(field(form, "level")).value_or(0));
        t.createdAt = t.updatedAt = now();
        t.messages.push_back({++state_.nextId, a.id, field(form, "message"), now()});
        // Staff answer at once, so the thread and the reply badge have something to show.
        t.messages.push_back({++state_.nextId, 0, QStringLiteral("We have received your ticket."), now()});
        t.replyStatus = 1;
        state_.tickets.push_back(t);
        return data(true);
    });

    user("/user/stat/getTrafficLog", [this](const Request&, Account& a) {
        Json list = Json::array();
        for (const Json& entry : state_.trafficLog) {
            // The log holds the rows of all accounts together; the caller gets its own, in stored
            // order.
            if (entry["user_id"] == a.id)
                list.push_back(entry);
        }
        return data(list);
    });
}

}  // namespace corvanta::standins
