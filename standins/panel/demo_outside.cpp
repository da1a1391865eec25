// What the app reads beside the panel: configuration sources, the two
// DNS-over-HTTPS resolvers, the links document, images, the subscription
// download and a payment page.

#include <QBuffer>
#include <QImage>
#include <QUrl>

#include "demo_panel.h"
#include "demo_support.h"

namespace corvanta::standins {

using namespace demo;

namespace {

// profileWith() edits this text by searching for "proxy-groups:" with its line break and for "Demo
// US 01]}". Each must occur exactly once: a missing anchor would silently leave the proxies out,
// and a second one would insert them twice.
const QByteArray demoProfile = R"(mixed-port: 7890
proxies:
  - {name: Demo HK 01, type: ss, server: hk.demo.test, port: 8388, cipher: aes-128-gcm, password: "demo"}
  - {name: Demo JP 01, type: ss, server: jp.demo.test, port: 8388, cipher: aes-128-gcm, password: "demo"}
  - {name: Demo US 01, type: ss, server: us.demo.test, port: 8388, cipher: aes-128-gcm, password: "demo"}
proxy-groups:
  - {name: Proxy, type: select, proxies: [Demo HK 01, Demo JP 01, Demo US 01]}
  - {name: Auto, type: url-test, proxies: [Demo HK 01, Demo JP 01], url: "http://www.gstatic.com/generate_204", interval: 300}
rules:
  - DOMAIN-SUFFIX,demo.test,DIRECT
  - MATCH,Proxy
)";

// The demo profile with `more` proxies beside its three, all in Proxy.
QByteArray profileWith(int more)
{
    // Zero and negative counts give the plain profile.
    if (more <= 0)
        return demoProfile;
    QByteArray proxies;
    QByteArray names;
    for (int i = 1; i <= more; ++i) {
        // The number is padded in the name but not in the host: i = 7 gives "Demo XL 0007" on
        // n7.demo.test.
        const QByteArray name = "Demo XL " + QByteArray::number(i).rightJustified(4, '0');
        proxies += "  - {name: " + name + ", type: ss, server: n" + QByteArray::number(i) +
                   ".demo.test, port: 8388, cipher: aes-128-gcm, password: \"demo\"}\n";
        // Each name brings its own leading comma, because the list is appended directly after
        // "Demo US 01".
        names += ", " + name;
    }
    QByteArray profile = demoProfile;
    profile.replace("proxy-groups:\n", proxies + "proxy-groups:\n");
    // The closing "]}" makes this match the Proxy group alone. The Auto group ends its list
    // differently and keeps its two proxies.
    profile.replace("Demo US 01]}", "Demo US 01" + names + "]}");
    return profile;
}

// Brings a name to one form for use as a key in dnsAnswers_: " Config.Demo.Test." and
// "config.demo.test" become the same. Storing and looking up must both go through it, or an answer
// would not be found.
QString dnsName(QString name)
{
    name = name.trimmed().toLower();
    if (name.endsWith(QLatin1Char('.')))
        name.chop(1);
    return name;
}

Reply html(int status, const QString& text)
{
    return {status, text.toUtf8(), {{"Content-Type", "text/html; charset=utf-8"}}};
}

// The CRC-32 that PNG chunks use, computed bit by bit, low bit first. The term 0u - (crc & 1u) is
// all ones when the low bit is set and zero otherwise, so the polynomial is applied without a
// branch.
quint32 crc32(const QByteArray& bytes)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char c : bytes) {
        // The cast matters where char is signed: a byte above 0x7F would otherwise be
        // sign-extended and disturb the upper 24 bits.
        crc ^= static_cast<quint8>(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

QByteArray bigEndian(quint32 v)
{
    // PNG stores numbers with the high byte first: 40000 is 0x9C40 and becomes 00 00 9C 40. The
    // length is passed explicitly because the array has no terminator and may contain zero bytes.
    const char bytes[] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    return QByteArray(bytes, 4);
}

QByteArray pngOf(const QImage& image)
{
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return out;
}

// Drawn pixel by pixel: a painter would need a GUI application, and the
// panel runs as a console program.
QImage banner(QColor from, QColor to, int w, int h)
{
    // RGB32 keeps each pixel in four bytes, which is what allows a scan line to be written as QRgb
    // values below.
    QImage image(w, h, QImage::Format_RGB32);
    // Radius of a lighter disc centred at three quarters of the width and half the height. For 690
    // x 300 that is radius 100 around (517, 150).
    const int r = h / 3;
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            // Runs along the diagonal from 0 at the top left to just under 1 at the bottom right,
            // for example 988 / 990 in a 690 x 300 image, so the colours stay between the two
            // ends.
            const double t = double(x + y) / double(w + h);
            int red = int(from.red() + (to.red() - from.red()) * t);
            int green = int(from.green() + (to.green() - from.green()) * t);
            int blue = int(from.blue() + (to.blue() - from.blue()) * t);
            const int dx = x - w * 3 / 4, dy = y - h / 2;
            if (dx * dx + dy * dy < r * r) {
                // Moves the colour three tenths of the way to white: 100 becomes 100 + 155 * 3 /
                // 10 = 146. It cannot pass 255.
                red += (255 - red) * 3 / 10;
                green += (255 - green) * 3 / 10;
                blue += (255 - blue) * 3 / 10;
            }
            line[x] = qRgb(red, green, blue);
        }
    }
    return image;
}

// A real PNG whose header claims 40,000 x 40,000 pixels, the CRC intact, so
// only a decoder that checks the size before allocating survives it.
QByteArray hugePng()
{
    // Starts from a valid 4 x 4 image, so everything but the claimed size and its checksum is
    // genuine encoder output.
    QByteArray png = pngOf(banner(Qt::gray, Qt::black, 4, 4));
    // A PNG begins with an 8-byte signature and the 4-byte length of its first chunk, so the chunk
    // type is at offset 12, its 13 data bytes at 16 and its CRC at 29.
    QByteArray ihdr = png.mid(12, 4 + 13);  // chunk type and data
    const QByteArray size = bigEndian(40000);
    // Offsets here count from the chunk type: width is at 4 and height at 8, each four bytes, so
    // the replacements keep the length unchanged.
    ihdr.replace(4, 4, size);
    ihdr.replace(8, 4, size);
    png.replace(12, 17, ihdr);
    // The CRC covers chunk type and data but not the length field. It has to be computed after
    // both sizes are replaced, or a decoder would reject the file for its checksum before looking
    // at the size.
    png.replace(29, 4, bigEndian(crc32(ihdr)));
    return png;
}

}  // namespace

// The text keeps its {base} placeholders; setConfigSource() and setTxtConfig() put the server's
// address in. The chat setting is read at the moment of the call.
QString DemoPanel::clientConfigText() const
{
    // The second entry in "hosts" is the same server under the alternate prefix, where api()
    // registers each route a second time.
    const std::string second = options_.secondPrefix.toStdString();
    const Json config = {
        {"host_source", "{base}/"},
        {"Customer", "{base}/group"},
        {"crisp", state_.chatSetting.toStdString()},
        {"InviteLink", "{base}/#/register?code="},
        {"notice", 1},
        {"exchange", 1},
        {"TrafficDetails", 1},
        {"OnlineTicket", 1},
        {"KnowledgeCenter", 1},
        {"hosts", {"{base}", "{base}" + second}},
        {"Carousel",
         {{{"Carouselimages", "{base}/images/banner-1.png"}, {"Carouseladdress", "{base}/"}},
          {{"Carouselimages", "{base}/images/banner-2.png"}, {"Carouseladdress", "{base}/#/plan"}}}},
        {"campusHosts", Json::array()},
        {"More", "{base}/links.json"},
        {"renewalTrafficNotice", 1},
    };
    return base::dumpJsonText(config);
}

// Serves one configuration text under /config/, plain or as base64.
void DemoPanel::setConfigSource(const QString& name, const QString& text, bool base64)
{
    // The placeholder must be filled in before encoding, because it can no longer be found in
    // base64 text.
    QByteArray body = QString(text).replace(QStringLiteral("{base}"), this->base()).toUtf8();
    if (base64)
        body = body.toBase64();
    server_.serve("/config/" + name.toUtf8(), {200, body, {{"Content-Type", base64 ? "text/plain" : "application/json"}}});
}

// Must use the same /config/ prefix as setConfigSource().
QString DemoPanel::configSourceUrl(const QString& name) const
{
    return url(QStringLiteral("/config/") + name);
}

// Publishes a configuration as a DNS answer in JSON form. The base64 text is spread over two TXT
// records (type 16) that sit between a CNAME (type 5) and an A record (type 1), so a reader has to
// select by type and join the pieces in order.
void DemoPanel::setTxtConfig(const QString& domain, const QString& text)
{
    const QByteArray encoded = QString(text).replace(QStringLiteral("{base}"), base()).toUtf8().toBase64();
    // dnsName() removes a final dot if there is one, so adding it here gives exactly one.
    const std::string name = dnsName(domain).toStdString() + ".";
    Json answers = Json::array();
    answers.push_back({{"name", name}, {"type", 5}, {"TTL", 600}, {"data", "txt.demo.test."}});
    // Two records, each several quoted strings with blanks between them.
    const qsizetype half = encoded.size() / 2;
    // With an odd length the second part is one byte longer: 1001 bytes split into 500 and 501.
    for (const QByteArray& part : {encoded.left(half), encoded.mid(half)}) {
        QByteArray data;
        // A part of 130 bytes becomes three quoted strings of 60, 60 and 10 bytes with one blank
        // between them. The quotes and blanks are not part of the base64 text.
        for (qsizetype i = 0; i < part.size(); i += 60)
            data += (data.isEmpty() ? "\"" : " \"") + part.mid(i, 60) + "\"";
        answers.push_back({{"name", name}, {"type", 16}, {"TTL", 600}, {"data", data.toStdString()}});
    }
    answers.push_back({{"name", name}, {"type", 1}, {"TTL", 600}, {"data", "127.0.0.1"}});
    setDnsAnswer(domain, {{"Status", 0}, {"TC", false}, {"Question", {{{"name", name}, {"type", 16}}}}, {"Answer", answers}});
}

// Takes the complete answer object, so a caller can also supply one with an error status or odd
// records. An earlier answer for the same name is replaced.
void DemoPanel::setDnsAnswer(const QString& domain, const Json& answer)
{
    dnsAnswers_[dnsName(domain)] = answer;
}

void DemoPanel::addOutsideRoutes()
{
    // These sources and links.json below get their {base} filled in once, at registration, so the
    // server's address must be settled before this runs.
    setConfigSource(QStringLiteral("client"), clientConfigText());
    setConfigSource(QStringLiteral("client.b64"), clientConfigText(), true);
    setTxtConfig(QStringLiteral("config.demo.test"), clientConfigText());

    // Both resolver routes share this lookup, which reads dnsAnswers_ on each request, so answers
    // set later take effect.
    const auto resolve = [this](const Request& request) {
        const auto query = fields(request.query);
        const QString name = dnsName(field(query, "name"));
        const auto it = dnsAnswers_.find(name);
        // Status 3 is the DNS code for a name that does not exist. The HTTP status stays 200,
        // since the lookup itself worked.
        if (it == dnsAnswers_.end())
            return jsonReply(200, Json{{"Status", 3}, {"Question", {{{"name", name + "."}, {"type", 16}}}}});
        return jsonReply(200, it->second);
    };
    server_.route("/resolve", resolve);
    server_.route("/dns-query", [resolve](const Request& request) {
        // The JSON form is offered only to a client that asks for it.
        if (!request.header("accept").contains("application/dns-json"))
            return Reply{400, "Bad Request: expected accept: application/dns-json"};
        return resolve(request);
    });

    // "User group" leaves out needConnected and "Forum" has an empty icon, so a reader of this
    // document also meets a missing key and a blank value.
    const Json links = {
        {"groups",
         {{{"name", "Guides"},
           {"list",
            {{{"text", "Knowledge base"}, {"icon", "menu_book"}, {"link", "{base}/guide"}, {"needConnected", false}},
             {{"text", "Service status"}, {"icon", "monitor_heart"}, {"link", "{base}/status"}, {"needConnected", true}},
             // Tiles with a picture, a broken one and none, for the links page.
             {{"text", "Downloads"}, {"icon", "{base}/images/icon.png"}, {"link", "{base}/"}, {"needConnected", true}},
             {{"text", "Oversized picture"}, {"icon", "{base}/images/huge.png"}, {"link", "{base}/"},
              {"needConnected", true}}}}},
          {{"name", "Community"},
           {"list",
            {{{"text", "User group"}, {"icon", "groups"}, {"link", "{base}/group"}},
             {{"text", "Announcements"}, {"icon", "{base}/images/icon.png"}, {"link", "{base}/#/notice"},
              {"needConnected", true}},
             {{"text", "Forum"}, {"icon", ""}, {"link", "{base}/"}, {"needConnected", true}}}}}}}};
    server_.serve("/links.json",
                  {200, base::dumpJsonText(links).replace(QStringLiteral("{base}"), base()).toUtf8(),
                   {{"Content-Type", "application/json"}}});

    // Registered with api() and not user(): the account is identified by the token in the query,
    // not by an Authorization header.
    api("/client/subscribe", [this](const Request& request) {
        const QByteArray token = field(fields(request.query), "token").toLatin1();
        // Without the test for an empty token, a request lacking one would match an account whose
        // subscribeToken is empty.
        const auto a = std::find_if(state_.accounts.begin(), state_.accounts.end(),
                                    [&](const Account& x) { return !token.isEmpty() && x.subscribeToken == token; });
        if (a == state_.accounts.end())
            return failure(403, "token is error");
        // Counts are in bytes: an account fresh from signUp() gives upload=1610612736 and
        // total=107374182400. An account without an expiry date sends expire=0.
        const QString info = QStringLiteral("upload=%1; download=%2; total=%3; expire=%4")
                                 .arg(a->u)
                                 .arg(a->d)
                                 .arg(a->transferEnable)
                                 .arg(a->expiredAt.value_or(0));
        // moreProxies is read per request, so a changed count shows at the next download.
        return Reply{200, profileWith(state_.moreProxies),
                     {{"Content-Type", "text/yaml; charset=utf-8"},
                      {"subscription-userinfo", info.toUtf8()},
                      {"content-disposition", "attachment; filename*=UTF-8''Corvanta%20Demo.yaml"},
                      {"profile-update-interval", "24"}}};
    });

    server_.route("/pay", [this](const Request& request) {
        const auto query = fields(request.query);
        const QString tradeNo = field(query, "trade_no");
        const Order* o = findOrder(tradeNo);
        if (!o)
            return html(404, QStringLiteral("<h1>No such order</h1>"));
        // The trade number is percent-encoded for the URL here, and the whole address is
        // HTML-escaped when it goes into the form's attribute; the two steps guard different
        // syntaxes.
        const QString action = QStringLiteral("/pay/confirm?trade_no=") + QString::fromLatin1(QUrl::toPercentEncoding(tradeNo));
        // What an embedded checkout meets in the wild: a page wider than a
        // small window (layout=wide), links into payment apps, permission
        // requests, a file input, a link to a new window, a local file and a
        // download. The page's own answers land in window.answers.
        const bool wide = field(query, "layout") == QLatin1String("wide");
        // Each arg call fills all places of the lowest marker left, so the calls must keep the
        // order %1 to %5. The amount is held in hundredths: 1205 gives 12 and, padded to two
        // digits, 05, shown as 12.05.
        return html(200, QStringLiteral("<!doctype html><title>Demo payment</title>"
                                        "<style>body{font-family:sans-serif} a,button,input{display:block;margin:6px 0}"
                                        " #wide{width:1600px;height:40px;background:#1565c0}</style>"
                                        "<h1>Order %1</h1>"
                                        "<p>Amount: %2.%3</p><form method=\"post\" action=\"%4\">"
                                        "<button type=\"submit\">Pay</button></form>%5"
                                        "<a id=\"app-link\" href=\"demopay://pay?trade_no=%1\">Pay in the app</a>"
                                        "<a id=\"alipay-link\" href=\"alipays://platformapi/startapp?appId=20000067&amp;"
                                        "trade_no=%1\">Pay with Alipay</a>"
                                        "<a id=\"new-window\" target=\"_blank\" href=\"/pay/next?trade_no=%1\">Open the bank page</a>"
                                        "<a id=\"file-link\" href=\"file:///etc/hostname\">Local file</a>"
                                        "<a id=\"download\" href=\"/pay/receipt?trade_no=%1\" download>Receipt</a>"
                                        "<input id=\"file-input\" type=\"file\">"
                                        "<script>window.answers = {};"
                                        "function askLocation(){navigator.geolocation.getCurrentPosition("
                                        "function(){answers.location='granted';},function(e){answers.location=e.code;});}"
                                        "function askNotification(){Notification.requestPermission().then("
                                        "function(r){answers.notification=r;});}"
                                        "document.getElementById('file-input').addEventListener('change',"
                                        "function(e){answers.files=e.target.files.length;});</script>")
                             .arg(tradeNo.toHtmlEscaped())
                             .arg(o->totalAmount / 100)
                             .arg(o->totalAmount % 100, 2, 10, QLatin1Char('0'))
                             .arg(action.toHtmlEscaped())
                             .arg(wide ? QStringLiteral("<div id=\"wide\"></div>") : QString()));
    });
    server_.route("/pay/next", [](const Request&) {
        return html(200, QStringLiteral("<!doctype html><title>Bank page</title><h1>Bank page</h1>"));
    });
    // The attachment header makes a browser save this reply instead of opening it as a page.
    server_.route("/pay/receipt", [](const Request&) {
        return Reply{200, "Receipt\n",
                     {{"Content-Type", "application/octet-stream"},
                      {"Content-Disposition", "attachment; filename=\"corvanta-demo-receipt.txt\""}}};
    });
    server_.route("/pay/confirm", [this](const Request& request) {
        // The trade number comes from the query even for a POST, because the form carries it in
        // its action address and has no named fields.
        Order* o = findOrder(field(fields(request.query), "trade_no"));
        if (!o)
            return html(404, QStringLiteral("<h1>No such order</h1>"));
        // Following the address with GET must not pay the order. An unknown order is reported
        // first, whatever the method.
        if (request.method != "POST")
            return html(405, QStringLiteral("<h1>Use the Pay button</h1>"));
        // markPaid() ignores an order that is no longer open, so pressing Pay twice shows this
        // page again without extending the plan twice.
        markPaid(*o);
        return html(200, QStringLiteral("<!doctype html><title>Paid</title><h1>Payment received</h1>"));
    });
}

// The pictures are built once, at startup, and served as fixed bytes.
void DemoPanel::addImages()
{
    const auto png = [this](const QByteArray& path, QByteArray bytes) {
        server_.serve(path, {200, std::move(bytes), {{"Content-Type", "image/png"}}});
    };
    png("/images/banner-1.png", pngOf(banner(QColor(0x3F, 0x51, 0xB5), QColor(0x00, 0xBC, 0xD4), 690, 300)));
    png("/images/banner-2.png", pngOf(banner(QColor(0xE9, 0x1E, 0x63), QColor(0xFF, 0x98, 0x00), 690, 300)));
    png("/images/icon.png", pngOf(banner(QColor(0x4C, 0xAF, 0x50), QColor(0x00, 0x96, 0x88), 64, 64)));
    // The correct 8-byte PNG signature followed by filler: it passes a check of the signature and
    // fails once the chunks are read.
    png("/images/corrupt.png", QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(200, '\x5a'));
    png("/images/huge.png", hugePng());
}

}  // namespace corvanta::standins
