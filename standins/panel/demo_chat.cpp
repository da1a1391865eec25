// Pages standing in for the chat services' widgets (they cannot be reached
// from here): an attach button that opens a hidden file input the way the
// widgets do, a label variant, the upload the widget would make, a link to
// a new window, permission requests and a sub-frame of another origin. The
// page's own observations land in window.answers.


#include <QCryptographicHash>
#include <QUrl>

#include "demo_panel.h"
#include "demo_support.h"

namespace corvanta::standins {

using namespace demo;

namespace {

// Up to 20 MB of file, whole.
constexpr qsizetype chatUploadLimit = 32 * 1024 * 1024;

Reply page(const QString& text)
{
    return Reply{200, text.toUtf8(), {{"Content-Type", "text/html; charset=utf-8"}}};
}

}  // namespace

void DemoPanel::addChatRoutes()
{
    server_.route("/chat/widget", [](const Request& request) {
        const auto query = fields(request.query);
        const bool label = field(query, "variant") == QLatin1String("label");
        // upload=off: the file stays in the input (what the app alone costs).
        const bool upload = field(query, "upload") != QLatin1String("off");
        // Only a page of this machine goes into the sub-frame.
        const QString frame = field(query, "frame");
        const bool local = frame.startsWith(QLatin1String("http://127.0.0.1:"));
        const QString attach = label ? QStringLiteral("<label id=\"attach\" for=\"file\"><span id=\"attach-icon\">"
                                                      "Attach a file</span></label>")
                                     : QStringLiteral("<button id=\"attach\" type=\"button\">Attach a file</button>");
        return page(QStringLiteral(
                        "<!doctype html><title>Demo chat</title>"
                        "<style>body{font-family:sans-serif;margin:16px} button,label,a{display:block;margin:8px 0;"
                        "padding:8px;background:#1976d2;color:white;width:160px;text-align:center}"
                        " iframe{width:300px;height:80px}</style>"
                        "<h1>Demo customer service</h1><p id=\"status\">Agent online</p>%1"
                        "<input id=\"file\" type=\"file\" style=\"display:none\">"
                        "<a id=\"blank\" target=\"_blank\" href=\"/chat/outside\">Help centre</a>%2"
                        "<script>window.answers={changes:0,inputs:0,uploads:0,frame:null};"
                        "var input=document.getElementById('file');"
                        "var attach=document.getElementById('attach');"
                        "if(attach.tagName==='BUTTON')attach.addEventListener('click',function(){input.click();});"
                        "input.addEventListener('input',function(){answers.inputs++;});"
                        "input.addEventListener('change',function(){answers.changes++;var f=input.files[0];"
                        "if(!f||!%3)return;fetch('/chat/upload',{method:'POST',body:f,headers:{'Content-Type':f.type,"
                        "'X-File-Name':encodeURIComponent(f.name)}}).then(function(){answers.uploads++;});});"
                        "window.addEventListener('message',function(e){answers.frame=e.data;});"
                        "function askNotification(){Notification.requestPermission().then("
                        "function(r){answers.notification=r;});}"
                        "function readLocal(url){fetch(url).then(function(r){return r.text();}).then("
                        "function(t){answers.local='read';},function(e){answers.local='failed';});}"
                        "</script>")
                        .arg(attach,
                             local ? QStringLiteral("<iframe id=\"sub\" src=\"%1\"></iframe>").arg(frame.toHtmlEscaped())
                                   : QString(),
                             upload ? QStringLiteral("true") : QStringLiteral("false")));
    });
    // The sub-frame tells its parent what it can reach.
    server_.route("/chat/frame", [](const Request&) {
        return page(QStringLiteral("<!doctype html><p>Frame</p><script>parent.postMessage({bridge:typeof "
                                   "window.appBridge,transport:!!(window.qt&&window.qt.webChannelTransport)},'*');"
                                   "</script>"));
    });
    server_.route("/chat/outside", [](const Request&) {
        return page(QStringLiteral("<!doctype html><title>Help centre</title><h1>Help centre</h1>"));
    });
    server_.setBodyLimit("/chat/upload", chatUploadLimit);
    server_.route("/chat/upload", [this](const Request& request) {
        if (request.method != "POST")
            return failure(405, "use POST");
        ChatUpload upload;
        upload.name = QUrl::fromPercentEncoding(request.header("X-File-Name"));
        upload.type = QString::fromLatin1(request.header("Content-Type"));
        upload.size = request.body.size();
        upload.sha256 = QCryptographicHash::hash(request.body, QCryptographicHash::Sha256).toHex();
        state_.chatUploads.push_back(upload);
        return jsonReply(200, Json{{"received", std::int64_t(upload.size)}});
    });
    // The Crisp embed page and its client loader (CORVANTA_CRISP_BASE =
    // base + "/crisp"). The loader runs the command queue: each "set" lands
    // in window.answers.crisp and the page, "message:received" listeners are
    // called by agentSays(text), and the box offers the attach button.
    server_.route("/crisp/chat/embed/", [](const Request&) {
        return page(QStringLiteral(
            "<!doctype html><title>Demo Crisp</title>"
            "<style>body{font-family:sans-serif;margin:16px} button{display:block;margin:8px 0;padding:8px;"
            "background:#1972f5;color:white;width:160px;border:0}</style>"
            "<h1>Demo Crisp chat</h1><ul id=\"commands\"></ul>"
            "<script>window.answers={crisp:[],changes:0,uploads:0,loaderRuns:0};</script>"));
    });
    server_.route("/crisp/l.js", [](const Request&) {
        const QString script = QStringLiteral(
            "(function(){answers.loaderRuns++;var listeners=[];var list=document.getElementById('commands');"
            "function run(c){if(c[0]==='set'){answers.crisp.push({key:c[1],values:c[2]});"
            "var li=document.createElement('li');li.textContent=c[1]+' '+JSON.stringify(c[2]);list.appendChild(li);}"
            "else if(c[0]==='on'&&c[1]==='message:received')listeners.push(c[2]);}"
            "var queue=window.$crisp||[];window.$crisp={push:function(c){run(c);}};queue.forEach(run);"
            "window.agentSays=function(t){listeners.forEach(function(f){f({content:t});});};"
            "var input=document.createElement('input');input.type='file';input.id='file';input.style.display='none';"
            "var attach=document.createElement('button');attach.id='attach';attach.type='button';"
            "attach.textContent='Attach a file';attach.addEventListener('click',function(){input.click();});"
            "input.addEventListener('change',function(){answers.changes++;var f=input.files[0];if(!f)return;"
            "fetch('/chat/upload',{method:'POST',body:f,headers:{'Content-Type':f.type,"
            "'X-File-Name':encodeURIComponent(f.name)}}).then(function(){answers.uploads++;});});"
            "document.body.appendChild(attach);document.body.appendChild(input);})();");
        return Reply{200, script.toUtf8(), {{"Content-Type", "text/javascript; charset=utf-8"}}};
    });
    // Another origin of this same server: /chat/away?to=/path answers a
    // redirect to localhost in place of 127.0.0.1.
    server_.route("/chat/away", [this](const Request& request) {
        const QString to = field(fields(request.query), "to");
        if (!to.startsWith(QLatin1Char('/')) || to.startsWith(QLatin1String("//")))
            return failure(400, "to: a path");
        QString target = url(to);
        target.replace(QStringLiteral("//127.0.0.1:"), QStringLiteral("//localhost:"));
        return Reply{302, {}, {{"Location", target.toUtf8()}}};
    });
    // A Crisp base whose embed page moved to another origin, and one whose
    // page refuses the set-up (its first assignment throws).
    server_.route("/crisp-away/chat/embed/", [this](const Request&) {
        QString target = url(QStringLiteral("/crisp/chat/embed/"));
        target.replace(QStringLiteral("//127.0.0.1:"), QStringLiteral("//localhost:"));
        return Reply{302, {}, {{"Location", target.toUtf8()}}};
    });
    server_.route("/crisp-broken/chat/embed/", [](const Request&) {
        return page(QStringLiteral("<!doctype html><title>Demo Crisp</title><h1>Demo Crisp chat</h1>"
                                   "<script>window.answers={loaderRuns:0};"
                                   "Object.defineProperty(window,'CRISP_RUNTIME_CONFIG',{get:function(){return undefined;},"
                                   "set:function(){throw new Error('refused');}});</script>"));
    });
    // The Salesmartly stand-in: reports the agent, sets a cookie, uploads
    // form data by XHR and by fetch (credentials as asked: ?cred=omit), and
    // has the attach control and a link to another origin; ?break=1 makes
    // the interceptor's injection fail.
    server_.route("/salesmartly/chat", [](const Request& request) {
        const auto query = fields(request.query);
        const bool broken = field(query, "break") == QLatin1String("1");
        return page(QStringLiteral(
                        "<!doctype html><title>Demo Salesmartly</title>"
                        "<style>body{font-family:sans-serif;margin:16px} button{display:block;margin:8px 0;"
                        "padding:8px;background:#0b9b6b;color:white;width:160px;border:0}</style>"
                        "<h1>Demo Salesmartly chat</h1><p id=\"ua\"></p>"
                        "<button id=\"attach\" type=\"button\">Attach a file</button>"
                        "<input id=\"file\" type=\"file\" style=\"display:none\">"
                        "<a id=\"elsewhere\" href=\"/chat/away?to=/chat/outside\">Help centre</a>"
                        "<script>window.answers={ua:navigator.userAgent,width:innerWidth,xhr:0,fetched:0,uploads:0};"
                        "document.getElementById('ua').textContent=navigator.userAgent;"
                        "document.cookie='sm_session=demo-cookie; path=/';"
                        "function form(){var f=new FormData();f.append('file',new Blob(['x']),'x.txt');return f;}"
                        "function xhrUpload(){var x=new XMLHttpRequest();x.open('POST','/salesmartly/upload');"
                        "x.onload=function(){answers.xhr++;};x.send(form());}"
                        "function fetchUpload(cred){var o={method:'POST',body:form()};if(cred)o.credentials=cred;"
                        "fetch('/salesmartly/upload',o).then(function(){answers.fetched++;});}"
                        "var input=document.getElementById('file');"
                        "document.getElementById('attach').addEventListener('click',function(){input.click();});"
                        "input.addEventListener('change',function(){var f=input.files[0];if(!f)return;"
                        "fetch('/chat/upload',{method:'POST',body:f,headers:{'Content-Type':f.type,"
                        "'X-File-Name':encodeURIComponent(f.name)}}).then(function(){answers.uploads++;});});"
                        "%1</script>")
                        .arg(broken ? QStringLiteral("Object.defineProperty(window,'_salesmartlyFileInterceptorInstalled',"
                                                     "{get:function(){return undefined;},set:function(){throw new Error('refused');}});")
                                    : QString()));
    });
    server_.route("/salesmartly/upload", [this](const Request& request) {
        state_.salesmartlyUploads.push_back({QString::fromLatin1(request.header("X-Requested-With")),
                                             QString::fromLatin1(request.header("Cookie"))});
        return jsonReply(200, Json{{"ok", true}});
    });
    // The Chatwoot website widget: reads "website_token" and "locale", posts
    // its "loaded" event through ReactNativeWebView at parse time (before the
    // app's bridge is there), again once the app replaced that object after
    // the load, and on announce(); every message
    // posted to its window lands in answers.received and on the page (a token
    // starting with "manual" leaves the later "loaded" to the caller). It
    // loads an image that is missing and a frame that cannot connect, and has
    // a file input behind a label.
    server_.route("/widget", [](const Request&) {
        return page(QStringLiteral(
            "<!doctype html><meta charset=\"utf-8\"><title>Demo Chatwoot</title>"
            "<style>body{font-family:sans-serif;margin:0;background:#f4f6fb;color:#1f2d3d}"
            "header{background:#1f93ff;color:white;padding:16px 20px}header h1{margin:0;font-size:18px}"
            "header p{margin:4px 0 0;font-size:13px}main{padding:8px 16px}"
            ".bubble{background:white;border-radius:12px;padding:10px 12px;margin:8px 0;font-size:13px;"
            "box-shadow:0 1px 2px rgba(0,0,0,.12);overflow-wrap:anywhere}.bubble b{color:#1f93ff}"
            "#attach{display:inline-block;margin-top:8px;padding:8px 14px;border-radius:18px;background:#1f93ff;"
            "color:white;font-size:13px}</style>"
            "<header><h1>Demo Chatwoot</h1><p id=\"about\"></p></header>"
            "<main><div class=\"bubble\">Hi there! How can we help you today?</div><div id=\"received\"></div>"
            "<label id=\"attach\" for=\"file\">Attach a file</label>"
            "<input id=\"file\" type=\"file\" style=\"display:none\">"
            "<img src=\"/widget/missing-avatar.png\" alt=\"\" width=\"1\" height=\"1\">"
            "<iframe src=\"http://127.0.0.1:1/\" style=\"display:none\"></iframe></main>"
            "<script>var params=new URLSearchParams(location.search);"
            "window.answers={token:params.get('website_token'),locale:params.get('locale'),received:[],"
            "early:typeof window.ReactNativeWebView,posts:0,fileChanges:0};"
            "document.getElementById('about').textContent='Website '+answers.token+' \u00b7 '+answers.locale;"
            "function announce(asObject){var m={event:'loaded'};if(window.ReactNativeWebView)"
            "window.ReactNativeWebView.postMessage(asObject?m:'chatwoot-widget:'+JSON.stringify(m));answers.posts++;}"
            "window.addEventListener('message',function(e){answers.received.push({data:e.data,origin:e.origin});"
            "var text=String(e.data),b=document.createElement('div'),name=document.createElement('b');"
            "b.className='bubble';try{var m=JSON.parse(text.replace(/^chatwoot-widget:/,''));name.textContent=m.event;"
            "b.appendChild(name);delete m.event;b.appendChild(document.createTextNode(' '+JSON.stringify(m)));}"
            "catch(x){b.textContent=text;}document.getElementById('received').appendChild(b);});"
            "document.getElementById('file').addEventListener('change',function(){answers.fileChanges++;});"
            "announce();"
            "if(!/^manual/.test(answers.token||'')){var seen=window.ReactNativeWebView;"
            "window.addEventListener('load',function(){var wait=setInterval(function(){"
            "if(window.ReactNativeWebView!==seen){clearInterval(wait);announce();}},50);});}"
            "</script>"));
    });
    // For the tests: what arrived so far.
    server_.route("/chat/uploads", [this](const Request&) {
        Json list = Json::array();
        for (const auto& u : state_.chatUploads)
            list.push_back({{"name", u.name.toStdString()}, {"type", u.type.toStdString()}, {"size", std::int64_t(u.size)},
                            {"sha256", u.sha256.toStdString()}});
        return jsonReply(200, list);
    });
}

}  // namespace corvanta::standins
