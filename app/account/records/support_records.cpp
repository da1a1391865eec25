/*
 * Converts the support records between JSON and structs, and some of them to a text form. Most
 * functions only name the record type and leave the work to the templates in base, which go by the
 * fields table of that type. The two knowledge answers are read by hand here, because one has
 * category names as its keys and both wrap their content in "data". A reader and its writer use
 * the same JSON shape, so a key changed by hand on one side must change on the other.
 */
#include "account/records/support_records.h"

#include "base/record_json.h"
#include "base/record_text.h"

namespace corvanta::account {

using base::Json;

InviteCode inviteCodeFromJson(const Json& object)
{
    return base::fromJson<InviteCode>(object);
}
InviteCodeResponse inviteCodeResponseFromJson(const Json& object)
{
    return base::fromJson<InviteCodeResponse>(object);
}
CommissionRecord commissionRecordFromJson(const Json& object)
{
    return base::fromJson<CommissionRecord>(object);
}
CommissionRecordsResponse commissionRecordsResponseFromJson(const Json& object)
{
    return base::fromJson<CommissionRecordsResponse>(object);
}
Ticket ticketFromJson(const Json& object)
{
    return base::fromJson<Ticket>(object);
}
TicketMessage ticketMessageFromJson(const Json& object)
{
    return base::fromJson<TicketMessage>(object);
}
TrafficLog trafficLogFromJson(const Json& object)
{
    return base::fromJson<TrafficLog>(object);
}
KnowledgeListItem knowledgeListItemFromJson(const Json& object)
{
    return base::fromJson<KnowledgeListItem>(object);
}

// For {"data": {"Setup": [a, b], "Notes": 5}} the result holds one entry, "Setup", with two items;
// "Notes" is skipped because it is no list. A category with an empty list is kept, with no items.
KnowledgeListResponse knowledgeListFromJson(const Json& object)
{
    const base::JsonPath root { nullptr, "KnowledgeListResponse" };
    // Only a wrong outer value is an error; the lookup below needs an object.
    if (!object.is_object())
        base::detail::throwKind(root, "object", object);
    KnowledgeListResponse out;
    const auto data = object.find("data");
    if (data == object.end() || !data->is_object())
        return out;
    const base::JsonPath path = root.child("data");
    for (const auto& [category, items] : data->items()) {
        if (!items.is_array())
            continue;
        // The path grows with the nesting, so that an error in an item names its category and
        // position.
        const base::JsonPath here = path.child(category);
        std::vector<KnowledgeListItem> list;
        list.reserve(items.size());
        std::size_t i = 0;
        // The index serves the path alone and must advance once per item, which is why it is
        // raised inside the call.
        for (const Json& item : items)
            list.push_back(base::readRecord<KnowledgeListItem>(item, here.at(i++)));
        out.data.set(QString::fromStdString(category), std::move(list));
    }
    return out;
}

KnowledgeArticle knowledgeArticleFromJson(const Json& object)
{
    return base::fromJson<KnowledgeArticle>(object);
}

// Stricter than the list reader: with no article there is nothing to show, so a missing "data"
// throws instead of giving an empty record.
KnowledgeDetailResponse knowledgeDetailFromJson(const Json& object)
{
    const base::JsonPath root { nullptr, "KnowledgeDetailResponse" };
    if (!object.is_object())
        base::detail::throwKind(root, "object", object);
    const auto data = object.find("data");
    if (data == object.end())
        throw base::RecordError(root.child("data"), "required value missing");
    return KnowledgeDetailResponse { base::readRecord<KnowledgeArticle>(*data, root.child("data")) };
}

Json inviteCodeToJson(const InviteCode& value)
{
    return base::toJson(value);
}
Json inviteCodeResponseToJson(const InviteCodeResponse& value)
{
    return base::toJson(value);
}
Json commissionRecordToJson(const CommissionRecord& value)
{
    return base::toJson(value);
}
Json commissionRecordsResponseToJson(const CommissionRecordsResponse& value)
{
    return base::toJson(value);
}
Json ticketToJson(const Ticket& value)
{
    return base::toJson(value);
}
Json ticketMessageToJson(const TicketMessage& value)
{
    return base::toJson(value);
}
Json trafficLogToJson(const TrafficLog& value)
{
    return base::toJson(value);
}
Json knowledgeListItemToJson(const KnowledgeListItem& value)
{
    return base::toJson(value);
}
// Puts the map back under "data", the only key knowledgeListFromJson looks at. The nested braces
// make an object with one key, not a list.
Json knowledgeListToJson(const KnowledgeListResponse& value)
{
    return Json { { "data", base::writeJson(value.data) } };
}
Json knowledgeArticleToJson(const KnowledgeArticle& value)
{
    return base::toJson(value);
}
Json knowledgeDetailToJson(const KnowledgeDetailResponse& value)
{
    return Json { { "data", base::toJson(value.data) } };
}

QString textForm(const InviteCode& value)
{
    return base::textForm(value);
}
QString textForm(const InviteCodeResponse& value)
{
    return base::textForm(value);
}
QString textForm(const CommissionRecord& value)
{
    return base::textForm(value);
}
QString textForm(const CommissionRecordsResponse& value)
{
    return base::textForm(value);
}
QString textForm(const Ticket& value)
{
    return base::textForm(value);
}
QString textForm(const TicketMessage& value)
{
    return base::textForm(value);
}
QString textForm(const TrafficLog& value)
{
    return base::textForm(value);
}

}  // namespace corvanta::account
