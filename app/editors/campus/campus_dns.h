#pragma once
// The campus hosts' IPv4 addresses, asked over DNS-over-HTTPS: both JSON
// resolvers at once, the first answer that holds an address wins. Answers
// are outside input: only "data" that parses as an IPv4 address is kept.
//
//   std::vector<QString> a = co_await lookupARecords(resolver.client(), resolver.resolvers(), "edu.example");

#include <vector>

#include <QString>
#include <qcoro/qcorotask.h>

#include "account/panel_host_resolver.h"
#include "base/json.h"

namespace corvanta::editors {

// The A records of a resolver's JSON answer ("Status" 0, "Answer" entries
// of type 1), in order, without repeats; empty for anything else.
std::vector<QString> addressesOfAnswer(const base::Json& answer);

// Over client (its TLS checks and its answer cap); empty when neither
// resolver gave an address. Never throws.
QCoro::Task<std::vector<QString>> lookupARecords(shell::HttpClient& client, account::DohResolvers resolvers,
                                                 QString host);

// A host name a look-up may be asked for: at most 253 characters, labels of
// ASCII letters, digits and inner hyphens of at most 63 characters.
bool isValidCampusHost(const QString& host);

}  // namespace corvanta::editors
