#pragma once
// A small stateful provider panel over PanelServer: accounts, plans, orders
// and payment, gift cards, invitation and commission, knowledge, notices,
// tickets and traffic, under "/api/v1" and under a second prefix (a host
// listed with its own path). Beside it: the configuration sources, two
// DNS-over-HTTPS resolvers, the links document, images, the subscription
// download, a payment page and pages standing in for the chat widgets. Tests script edge cases per path on top.
//
//   DemoPanel panel;
//   const DemoPanel::Account& a = panel.signUp("user@demo.test", "secret-pass");
//   panel.scriptApi("/user/info", PanelScript::neverAnswer());   // under both prefixes
//   QString base = panel.apiBase();                              // http://127.0.0.1:<port>/api/v1

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include <QByteArray>
#include <QString>

#include "base/json.h"
#include "base/scheduler.h"
#include "panel_server.h"

namespace corvanta::standins {

class DemoPanel {
public:
    using Request = PanelServer::Request;
    using Reply = PanelServer::Reply;

    struct Options {
        quint16 port = 0;
        std::optional<PanelServer::Tls> tls{};
        QByteArray secondPrefix = "/panel/v1";
        // Print e-mail codes on stdout (the hand-run demo).
        bool printEmailCodes = false;
        // The staff answer every reply this long after it (the hand-run demo); none: never.
        std::optional<std::int64_t> ticketAnswerDelayMs{};
    };

    struct Account {
        std::int64_t id = 0;
        QString email;
        QString password;
        QByteArray token;           // "auth_data", sent back as "Authorization"
        QByteArray subscribeToken;  // in the subscription address
        std::optional<std::int64_t> planId;
        std::optional<std::int64_t> expiredAt;  // absent: never expires
        std::int64_t u = 0;
        std::int64_t d = 0;
        std::int64_t transferEnable = 0;  // bytes
        std::optional<std::int64_t> resetDay;
        std::int64_t balance = 0;            // cents
        std::int64_t commissionBalance = 0;  // cents
        std::optional<std::int64_t> invitedBy;
    };

    struct Order {
        QString tradeNo;
        std::int64_t id = 0;
        std::int64_t userId = 0;
        std::int64_t planId = 0;
        QString period;  // a price key
        int status = 0;  // 0 waiting, 1 opening, 2 cancelled, 3 completed, 4 deducted
        int type = 1;    // 1 new purchase, 2 renewal, 3 plan change, 4 traffic reset
        std::int64_t totalAmount = 0;
        std::optional<std::int64_t> discountAmount;
        std::optional<std::int64_t> balanceAmount;
        // Set by tests: the old plan's deduction and the method's fee, in cents.
        std::optional<std::int64_t> surplusAmount;
        std::optional<std::int64_t> handlingAmount;
        std::optional<std::int64_t> couponId;
        std::optional<std::int64_t> paymentId;
        std::optional<std::int64_t> paidAt;
        std::int64_t createdAt = 0;
        std::int64_t updatedAt = 0;
    };

    struct TicketMessage {
        std::int64_t id = 0;
        std::int64_t userId = 0;  // 0: the provider's staff
        QString message;
        std::int64_t createdAt = 0;
    };

    struct Ticket {
        std::int64_t id = 0;
        std::int64_t userId = 0;
        QString subject;
        int level = 0;
        int status = 0;  // 0 pending, 1 closed, 2 processed
        int replyStatus = 0;
        std::int64_t createdAt = 0;
        std::int64_t updatedAt = 0;
        std::vector<TicketMessage> messages;
    };

    // A file the stand-in chat page uploaded, as it arrived.
    struct ChatUpload {
        QString name;
        QString type;
        qsizetype size = 0;
        QByteArray sha256;  // hex
    };

    // Everything the panel knows; tests change it directly.
    struct State {
        std::vector<Account> accounts;
        base::Json plans = base::Json::array();           // with the eight price keys
        base::Json coupons = base::Json::array();         // {"id", "code", "name", "type", "value", "limit_plan_ids"}
        base::Json paymentMethods = base::Json::array();  // {"id", "name", "payment", "icon", fees}
        std::vector<Order> orders;
        std::map<QString, std::int64_t> giftCards;        // code -> cents added to the balance
        base::Json inviteCodes = base::Json::array();     // {"id", "user_id", "code", "status", "pv", times}
        int inviteCodeLimit = 5;                          // codes "/user/invite/save" makes per account
        base::Json commissionRecords = base::Json::array();
        base::Json withdrawConfig = base::Json::object();
        std::map<QString, base::Json> knowledge;  // language -> list of articles
        base::Json notices = base::Json::array();
        std::vector<Ticket> tickets;
        base::Json trafficLog = base::Json::array();
        base::Json guestConfig = base::Json::object();
        std::map<QString, QString> emailCodes;  // e-mail -> the last code sent
        std::int64_t nextId = 100;
        std::vector<ChatUpload> chatUploads;
        // The configuration's customer-service value ("crisp"); {base} is
        // this panel's address.
        QString chatSetting;
        // Proxies the subscription holds beyond its three (a large one: 2,000).
        int moreProxies = 0;
        // What each stand-in Salesmartly upload carried.
        struct SalesmartlyUpload {
            QString requestedWith;  // "X-Requested-With"
            QString cookie;
        };
        std::vector<SalesmartlyUpload> salesmartlyUploads;
    };

    explicit DemoPanel(Options options);
    DemoPanel() : DemoPanel(Options{}) {}
    ~DemoPanel();
    DemoPanel(const DemoPanel&) = delete;
    DemoPanel& operator=(const DemoPanel&) = delete;

    PanelServer& server() { return server_; }
    State& state() { return state_; }
    bool isListening() const { return server_.isListening(); }
    QString url(const QString& pathAndQuery) const { return server_.url(pathAndQuery); }
    // The server's own address, "http://127.0.0.1:<port>".
    QString base() const { return server_.url(QString()); }
    QString apiBase() const { return server_.url(QStringLiteral("/api/v1")); }
    QString secondApiBase() const { return server_.url(QString::fromUtf8(options_.secondPrefix)); }

    // A new account with a fresh token; the reference lives until the next signUp.
    Account& signUp(const QString& email, const QString& password);
    Account* findAccount(const QString& email);
    Order* findOrder(const QString& tradeNo);
    // Marks the order paid and gives its buyer the plan.
    void markPaid(Order& order);
    // A new invitation code of owner (eight random letters when code is empty).
    void addInviteCode(const Account& owner, QString code = {});
    // Replaces owner's traffic log with one record a day for the last `days`
    // days, newest first; the third has no "server_rate", rates and volumes vary.
    void setTrafficLog(const Account& owner, int days);

    // A ticket of owner; messages are (from the user, text), one second apart
    // before createdAt + 60. The reference lives until the next addTicket.
    Ticket& addTicket(const Account& owner, const QString& subject, int level, int status, int replyStatus,
                      std::int64_t createdAt, const std::vector<std::pair<bool, QString>>& messages = {});

    // A script for an API path ("/user/info") under both prefixes.
    void scriptApi(const QByteArray& apiPath, PanelScript script);
    void unscriptApi(const QByteArray& apiPath);

    // "/config/<name>": the text with "{base}" replaced by base(), sent as
    // it is or as base64 of it.
    void setConfigSource(const QString& name, const QString& text, bool base64 = false);
    QString configSourceUrl(const QString& name = QStringLiteral("client")) const;
    // The default client configuration: this panel's hosts, banner images and the links document.
    QString clientConfigText() const;
    // TXT records of a domain for both resolvers: "{base}" replaced, then
    // base64, split into quoted chunks with blanks among records of other types.
    void setTxtConfig(const QString& domain, const QString& text);
    // A whole resolver answer for domain (a "Status" other than 0, an empty "Answer").
    void setDnsAnswer(const QString& domain, const base::Json& answer);

private:
    void addAccountRoutes();
    void addCommerceRoutes();
    void addInviteRoutes();
    void addContentRoutes();
    void addOutsideRoutes();
    void addImages();
    void addChatRoutes();
    void seed();

    // Path under both prefixes; the handler gets the caller's account, or
    // the request answers 403 without a valid token.
    void api(const QByteArray& apiPath, PanelServer::Handler handler);
    void user(const QByteArray& apiPath, std::function<Reply(const Request&, Account&)> handler);
    Account* accountFor(const Request& request);
    QString subscribeUrl(const Account& account) const;
    base::Json subscribeJson(const Account& account) const;
    base::Json orderJson(const Order& order) const;
    base::Json ticketJson(const Ticket& ticket, bool withThread) const;
    const base::Json* plan(std::int64_t id) const;
    QString sendCode(const QString& email);
    std::int64_t now() const;

    Options options_;
    PanelServer server_;
    State state_;
    std::map<QString, base::Json> dnsAnswers_;
    std::vector<base::TimerHandle> pendingAnswers_;
};

}  // namespace corvanta::standins
