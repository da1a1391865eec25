/*
 * Declares plain structs for the support answers, with functions that read them from JSON, write
 * them back and, for some, give a text form. Most structs carry a typeName and a fields table that
 * pairs each member with its JSON key, and the templates in base work from that table. A member
 * added to such a struct therefore takes no part in JSON until it also has an entry in fields. In
 * an entry, key() names a JSON key that differs from the member, required() marks one that must be
 * there, and readWith() replaces the strict reader. The two knowledge answers have no table and
 * are handled by hand in the source file.
 */
#pragma once
// The panel's invitation, ticket, traffic and knowledge answers.
//
//   InviteCodeResponse codes = inviteCodeResponseFromJson(body["data"]);  // "codes" and "stat" required
//   Ticket t = ticketFromJson(body["data"]);          // thread under the singular key "message"
//   KnowledgeListResponse k = knowledgeListFromJson({{"data", body["data"]}});  // category -> items
//
// Plain numbers read strictly (a text is a type error); the commission
// numbers and an invite code's status never fail; the knowledge records
// coerce every field.

#include <cstdint>
#include <optional>
#include <tuple>
#include <vector>

#include <QString>

#include "account/records/commerce_records.h"
#include "base/json.h"
#include "base/ordered_map.h"
#include "base/record.h"

namespace corvanta::account {

// The member initialisers are what a fresh record holds. Of the numbers only status goes through a
// lenient reader; the others are read strictly.
struct InviteCode {
    std::int64_t id = 0;
    std::int64_t userId = 0;
    QString code;
    std::int64_t status = 0;
    std::int64_t pv = 0;
    std::int64_t createdAt = 0;
    std::int64_t updatedAt = 0;

    static constexpr std::string_view typeName = "InviteCode";
    static constexpr auto fields = std::tuple {
        base::field("id", &InviteCode::id),
        base::field("userId", &InviteCode::userId).key("user_id"),
        base::field("code", &InviteCode::code),
        base::field("status", &InviteCode::status).readWith(readers::flagInt),
        base::field("pv", &InviteCode::pv),
        base::field("createdAt", &InviteCode::createdAt).key("created_at"),
        base::field("updatedAt", &InviteCode::updatedAt).key("updated_at"),
    };
    // Compares every member, so two readings of the same code differ once updatedAt has moved.
    bool operator==(const InviteCode&) const = default;
};

// The figures in stat are told apart by position alone. With stat {3, 12500, 2000, 10}, stat[1] is
// 125.00 in total commission and stat[3] a rate of 10 %. The vector type fixes no length, so check
// size() before indexing.
struct InviteCodeResponse {
    std::vector<InviteCode> codes;
    // 0 invited users, 1 total commission (cents), 2 pending (cents), 3 rate (%)
    std::vector<std::int64_t> stat;

    static constexpr std::string_view typeName = "InviteCodeResponse";
    static constexpr auto fields = std::tuple {
        base::field("codes", &InviteCodeResponse::codes).required(),
        base::field("stat", &InviteCodeResponse::stat).required(),
    };
    bool operator==(const InviteCodeResponse&) const = default;
};

// All four numbers use the lenient reader, so an amount sent as the text "1250" is taken as 1250
// cents, that is 12.50; tradeNo is read as an ordinary string.
struct CommissionRecord {
    std::int64_t id = 0;
    QString tradeNo;
    std::int64_t orderAmount = 0;  // cents
    std::int64_t getAmount = 0;  // cents
    std::int64_t createdAt = 0;

    static constexpr std::string_view typeName = "CommissionRecord";
    static constexpr auto fields = std::tuple {
        base::field("id", &CommissionRecord::id).readWith(readers::flagInt),
        base::field("tradeNo", &CommissionRecord::tradeNo).key("trade_no"),
        base::field("orderAmount", &CommissionRecord::orderAmount).key("order_amount").readWith(readers::flagInt),
        base::field("getAmount", &CommissionRecord::getAmount).key("get_amount").readWith(readers::flagInt),
        base::field("createdAt", &CommissionRecord::createdAt).key("created_at").readWith(readers::flagInt),
    };
    bool operator==(const CommissionRecord&) const = default;
};

// Here "data" is a key of the record itself, so the reader is given the object that holds both
// "data" and "total", not the inner list. A missing list is an error, while total is read
// leniently.
struct CommissionRecordsResponse {
    std::vector<CommissionRecord> data;
    std::int64_t total = 0;

    static constexpr std::string_view typeName = "CommissionRecordsResponse";
    static constexpr auto fields = std::tuple {
        base::field("data", &CommissionRecordsResponse::data).required(),
        base::field("total", &CommissionRecordsResponse::total).readWith(readers::flagInt),
    };
    bool operator==(const CommissionRecordsResponse&) const = default;
};

// One entry of a ticket's thread. The text is in message; the key of the same name in Ticket holds
// the whole list of these records.
struct TicketMessage {
    std::int64_t id = 0;
    std::int64_t userId = 0;
    std::int64_t ticketId = 0;
    QString message;
    std::int64_t createdAt = 0;
    std::int64_t updatedAt = 0;
    bool isMe = false;  // strictly a JSON boolean

    static constexpr std::string_view typeName = "TicketMessage";
    static constexpr auto fields = std::tuple {
        base::field("id", &TicketMessage::id),
        base::field("userId", &TicketMessage::userId).key("user_id"),
        base::field("ticketId", &TicketMessage::ticketId).key("ticket_id"),
        base::field("message", &TicketMessage::message),
        base::field("createdAt", &TicketMessage::createdAt).key("created_at"),
        base::field("updatedAt", &TicketMessage::updatedAt).key("updated_at"),
        base::field("isMe", &TicketMessage::isMe).key("is_me"),
    };
    bool operator==(const TicketMessage&) const = default;
};

// Used both for a row of the ticket list and for an opened ticket; they differ in whether messages
// is filled.
struct Ticket {
    std::int64_t id = 0;
    std::int64_t userId = 0;
    QString subject;
    std::int64_t level = 0;  // 0 low, 1 medium, 2 high
    std::int64_t status = 0;  // 0 pending, 1 closed, 2 processed
    std::int64_t replyStatus = 0;
    std::int64_t createdAt = 0;
    std::int64_t updatedAt = 0;
    // Test has_value() before walking the thread. Equality also tells an absent thread from an
    // empty one, so a list row is not equal to the opened ticket even when all other members
    // match.
    std::optional<std::vector<TicketMessage>> messages;  // absent in the list answer

    static constexpr std::string_view typeName = "Ticket";
    static constexpr auto fields = std::tuple {
        base::field("id", &Ticket::id),
        base::field("userId", &Ticket::userId).key("user_id"),
        base::field("subject", &Ticket::subject),
        base::field("level", &Ticket::level),
        base::field("status", &Ticket::status),
        base::field("replyStatus", &Ticket::replyStatus).key("reply_status"),
        base::field("createdAt", &Ticket::createdAt).key("created_at"),
        base::field("updatedAt", &Ticket::updatedAt).key("updated_at"),
        base::field("messages", &Ticket::messages).key("message"),
    };
    // Reaches into the thread as well: optional, vector and TicketMessage each compare by value,
    // so one edited message makes two tickets unequal.
    bool operator==(const Ticket&) const = default;
};

// One day's traffic at one rate.
struct TrafficLog {
    std::int64_t u = 0;  // bytes
    std::int64_t d = 0;
    std::int64_t recordAt = 0;  // the day, Unix seconds
    // Kept as text, so comparison is by spelling: "1.0" and "1" are different rates to operator==.
    // Convert it before calculating with it.
    QString serverRate = QStringLiteral("1.0");

    static constexpr std::string_view typeName = "TrafficLog";
    static constexpr auto fields = std::tuple {
        base::field("u", &TrafficLog::u),
        base::field("d", &TrafficLog::d),
        base::field("recordAt", &TrafficLog::recordAt).key("record_at"),
        base::field("serverRate", &TrafficLog::serverRate).key("server_rate"),
    };
    bool operator==(const TrafficLog&) const = default;
};

// The knowledge records are plain: no value equality.
struct KnowledgeListItem {
    std::int64_t id = 0;
    QString category;
    QString title;
    // Optional, so that an unknown time stays apart from the time 0.
    std::optional<std::int64_t> updatedAt;

    static constexpr std::string_view typeName = "KnowledgeListItem";
    static constexpr auto fields = std::tuple {
        base::field("id", &KnowledgeListItem::id).readWith(readers::intOr),
        base::field("category", &KnowledgeListItem::category).readWith(readers::string),
        base::field("title", &KnowledgeListItem::title).readWith(readers::string),
        base::field("updatedAt", &KnowledgeListItem::updatedAt).key("updated_at").readWith(readers::intOrNull),
    };
};

// Has no fields table, because its JSON keys are the category names and are known only when the
// answer arrives. It therefore cannot go through base::fromJson as the other records do.
struct KnowledgeListResponse {
    // Category name -> its articles, in the answer's order.
    base::OrderedMap<QString, std::vector<KnowledgeListItem>> data;
};

// The full article, where the list item has only what a list needs. Its texts and id use lenient
// readers that give a plain value, and the other numbers may be absent.
struct KnowledgeArticle {
    std::int64_t id = 0;
    QString language;
    QString category;
    QString title;
    QString body;  // HTML or Markdown
    std::optional<std::int64_t> sort;
    // An optional integer, not a flag: testing the member itself asks whether a value came, and is
    // true for a stored 0 as well. Compare *show to learn the value.
    std::optional<std::int64_t> show;
    std::optional<std::int64_t> createdAt;
    std::optional<std::int64_t> updatedAt;

    static constexpr std::string_view typeName = "KnowledgeArticle";
    static constexpr auto fields = std::tuple {
        base::field("id", &KnowledgeArticle::id).readWith(readers::intOr),
        base::field("language", &KnowledgeArticle::language).readWith(readers::string),
        base::field("category", &KnowledgeArticle::category).readWith(readers::string),
        base::field("title", &KnowledgeArticle::title).readWith(readers::string),
        base::field("body", &KnowledgeArticle::body).readWith(readers::string),
        base::field("sort", &KnowledgeArticle::sort).readWith(readers::intOrNull),
        base::field("show", &KnowledgeArticle::show).readWith(readers::intOrNull),
        base::field("createdAt", &KnowledgeArticle::createdAt).key("created_at").readWith(readers::intOrNull),
        base::field("updatedAt", &KnowledgeArticle::updatedAt).key("updated_at").readWith(readers::intOrNull),
    };
};

// Mirrors the answer's outer object, whose only key used here is "data". Like the list answer it
// has no table of its own.
struct KnowledgeDetailResponse {
    KnowledgeArticle data;
};

// Readers take one JSON object and throw base::RecordError on a wrong kind.
InviteCode inviteCodeFromJson(const base::Json& object);
// Takes the object that holds "codes" and "stat" directly, with no "data" around it.
InviteCodeResponse inviteCodeResponseFromJson(const base::Json& object);
CommissionRecord commissionRecordFromJson(const base::Json& object);
CommissionRecordsResponse commissionRecordsResponseFromJson(const base::Json& object);
// Accepts a ticket with or without its thread; without one, messages stays empty.
Ticket ticketFromJson(const base::Json& object);
TicketMessage ticketMessageFromJson(const base::Json& object);
TrafficLog trafficLogFromJson(const base::Json& object);
KnowledgeListItem knowledgeListItemFromJson(const base::Json& object);
// A "data" that is missing or no object is the empty map; entries that are
// no list are left out.
KnowledgeListResponse knowledgeListFromJson(const base::Json& object);
KnowledgeArticle knowledgeArticleFromJson(const base::Json& object);
// Unlike the list reader, this one throws when "data" is missing.
KnowledgeDetailResponse knowledgeDetailFromJson(const base::Json& object);

// The writers use the JSON keys of the fields tables, such as "user_id", not the member names, so
// that the matching reader can take the result back.
base::Json inviteCodeToJson(const InviteCode& value);
base::Json inviteCodeResponseToJson(const InviteCodeResponse& value);
base::Json commissionRecordToJson(const CommissionRecord& value);
base::Json commissionRecordsResponseToJson(const CommissionRecordsResponse& value);
base::Json ticketToJson(const Ticket& value);
base::Json ticketMessageToJson(const TicketMessage& value);
base::Json trafficLogToJson(const TrafficLog& value);
base::Json knowledgeListItemToJson(const KnowledgeListItem& value);
// Writes the outer "data" object too, so the result can be given to knowledgeListFromJson as it
// is.
base::Json knowledgeListToJson(const KnowledgeListResponse& value);
base::Json knowledgeArticleToJson(const KnowledgeArticle& value);
base::Json knowledgeDetailToJson(const KnowledgeDetailResponse& value);

// The text form exists for the records that have value equality; the knowledge records have
// neither.
QString textForm(const InviteCode& value);
QString textForm(const InviteCodeResponse& value);
QString textForm(const CommissionRecord& value);
QString textForm(const CommissionRecordsResponse& value);
QString textForm(const Ticket& value);
QString textForm(const TicketMessage& value);
QString textForm(const TrafficLog& value);

}  // namespace corvanta::account
