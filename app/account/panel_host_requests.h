#pragma once
// The requests the parts of the panel host resolver send (the sources, the
// probes, the DNS TXT path and the links document): every status accepted,
// and a too-large answer turned into the configuration's own failure.
// Include panel_host_resolver.h for the resolver itself.

#include <qcoro/qcorotask.h>

#include "shell/http_client.h"

namespace corvanta::account::detail {

// A validateStatus that lets every answer through to the caller's own check.
bool acceptEveryStatus(int status);

// request through client; a too-large answer fails as rejectOversizedConfig says.
QCoro::Task<shell::HttpResponse> sendWith(shell::HttpClient* client, shell::HttpRequest request);

// A client for one links request: closed when the request ends. It ends
// inside the reply's own signal, so the client (and the reply it owns)
// goes on the next turn of the event loop.
QCoro::Task<shell::HttpResponse> sendShortLived(shell::HttpRequest request);

}  // namespace corvanta::account::detail
