#include <gmock/gmock.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <string>

#include "tests/doctor/appliance.h"
#include "tests/doctor/doctor_process.h"
#include "tests/support/authority.h"
#include "tests/support/encoding.h"
#include "tests/support/files.h"
#include "tests/support/server.h"
#include "tests/support/token.h"

// Breaks between this machine and the provider: for each, the first finding with cause and remedy.
namespace Test {

namespace {

using ::testing::AllOf;
using ::testing::Contains;
using ::testing::Each;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Lt;
using ::testing::Not;
using ::testing::SizeIs;
using ::testing::StartsWith;

constexpr char kHost[] = "IP:127.0.0.1";
constexpr std::time_t kDay = 86400;

std::string TimeText(std::time_t time) {
    char text[64];
    std::tm utc{};
    gmtime_r(&time, &utc);
    return {text, std::strftime(text, sizeof text, "%Y%m%d%H%M%SZ", &utc)};
}

Credentials CertificateBetween(std::time_t begin, std::time_t end) {
    CertificateText text;
    text.alternativeName = kHost;
    text.notBefore = TimeText(begin);
    text.notAfter = TimeText(end);
    return Certify(text, &Authority());
}

struct CertificateRow {
    std::string name;
    Credentials (*make)();
    std::string cause;
    std::string remedy;
};

void PrintTo(const CertificateRow &row, std::ostream *stream) { *stream << row.name; }

class RejectedCertificate : public ::testing::TestWithParam<CertificateRow> {};

INSTANTIATE_TEST_SUITE_P(
    Doctor, RejectedCertificate,
    ::testing::Values(CertificateRow{"SelfSigned", [] { return SelfSignedCertificateFor(kHost); },
                                     "it is self-signed; ", "sudo update-ca-certificates"},
                      CertificateRow{"UnknownAuthority",
                                     [] {
                                         const Credentials other = Certify(AuthorityText("Another authority"), nullptr);
                                         CertificateText text;
                                         text.alternativeName = kHost;
                                         return Certify(text, &other);
                                     },
                                     "its authority is unknown to this machine; ", "sudo update-ca-certificates"},
                      CertificateRow{"Expired", [] { return ExpiredCertificateFor(kHost); }, "it expired on ",
                                     "The provider must renew the certificate."},
                      CertificateRow{"NotYetValid",
                                     [] {
                                         const std::time_t now = std::time(nullptr);
                                         return CertificateBetween(now + kDay, now + 9 * kDay);
                                     },
                                     "it is valid from ", "sudo timedatectl set-ntp true"},
                      CertificateRow{"OtherHost", [] { return CertificateFor("DNS:sso.example"); },
                                     "the host name \"127.0.0.1\" is not among its names: DNS:sso.example; ",
                                     "Set azure_wellknown to an address with one of these names"}),
    [](const auto &row) { return row.param.name; });

TEST_P(RejectedCertificate, IsExplainedWithDatesAndClock) {
    const Appliance appliance(Profile::kAzure, GetParam().make());
    const Report report = Ask({});
    const Check finding = report.FirstFinding();
    EXPECT_EQ(finding.id, "discovery.certificate");
    EXPECT_THAT(finding.found, AllOf(StartsWith(GetParam().cause), HasSubstr(", valid from 20"),
                                     HasSubstr("this machine's clock: 20")));
    EXPECT_THAT(finding.remedy, HasSubstr(GetParam().remedy));
    EXPECT_THAT(report.Findings(), SizeIs(1)) << "once per certificate";
}

TEST(CertificateAuthorities, MissingOrEmptyBundleNamesTheCommand) {
    for (const char *content : {"", "no certificate\n"}) {
        const Appliance appliance(Profile::kAzure);
        WriteFile(kTrustedAuthorities, content);
        const Check finding = OnlyFinding();
        EXPECT_EQ(finding.id, "network.authorities");
        EXPECT_THAT(finding.remedy, HasSubstr("sudo update-ca-certificates"));
    }
    const Appliance appliance(Profile::kAzure);
    ASSERT_EQ(std::remove(kTrustedAuthorities), 0);
    EXPECT_THAT(OnlyFinding().found, HasSubstr("is missing or cannot be read"));
}

TEST(Clock, IsCheckedWithoutTrustedCertificate) {
    Appliance appliance(Profile::kAzure, SelfSignedCertificateFor(kHost));
    std::string answer = HTTPAnswer("{}");
    answer.insert(answer.find("\r\n"), "\r\ndate: Tue, 14 Nov 2023 22:13:20 GMT");
    appliance.AnswerAt("/discovery", [answer](const std::string & /*request*/) { return answer; });
    EXPECT_THAT(Ask({}).Find("clock", "finding").found,
                HasSubstr(" s ahead of the provider's; this machine's clock: "));
}

class Network : public ::testing::Test {
  protected:
    Appliance appliance{Profile::kAzure};
};

TEST_F(Network, RefusedConnectionNamesAddressAndReason) {
    const Port port;
    appliance.SetClient("wellknown", "https://127.0.0.1:" + std::to_string(port.number()) + "/discovery");
    const Check finding = Ask({}).FirstFinding();
    EXPECT_EQ(finding.id, "discovery.reachable");
    EXPECT_THAT(finding.found, HasSubstr("cannot connect to 127.0.0.1 port " + std::to_string(port.number()) +
                                         ": Connection refused"));
    EXPECT_THAT(finding.remedy, AllOf(HasSubstr("azure_wellknown"), HasSubstr("firewall")));
}

TEST_F(Network, UnroutableAddressNamesTheRoute) {
    appliance.SetClient("wellknown", "https://192.0.2.1/discovery");
    const Check finding = Ask({}).FirstFinding();
    EXPECT_THAT(finding.found, HasSubstr("cannot connect to 192.0.2.1 port 443: Network is unreachable"));
    EXPECT_THAT(finding.remedy, HasSubstr("ip route"));
}

TEST_F(Network, UnresolvedHostNamesTheResolver) {
    appliance.SetClient("wellknown", "https://login.invalid/discovery");
    const Check finding = Ask({}).FirstFinding();
    EXPECT_THAT(finding.found, HasSubstr("\"login.invalid\""));
    EXPECT_THAT(finding.remedy, AllOf(HasSubstr("/etc/resolv.conf"), HasSubstr("getent hosts login.invalid")));
}

TEST_F(Network, ProxyIsNamedWithItsVariable) {
    const Port port;
    const std::string server = "127.0.0.1 port " + std::to_string(port.number());
    const std::string variable = "https_proxy=http://user:not-printed@127.0.0.1:" + std::to_string(port.number());
    Dialogue dialogue(Dialogue::Over::kPipes, {}, {variable, "no_proxy=", "NO_PROXY="});
    const std::string output = dialogue.Finish().output;
    EXPECT_THAT(output, HasSubstr("https_proxy sets the proxy " + server));
    EXPECT_THAT(output, HasSubstr("Correct or unset https_proxy (" + server + ")"));
    EXPECT_THAT(output, Not(HasSubstr("not-printed")));
}

/// A host that accepts connections and sends nothing.
class DeadHost {
  public:
    DeadHost() : server_(CertificateFor(kHost)) {
        for (int i = 0; i < 5; ++i) {
            server_.Play([](Connection &connection) {
                connection.ReceiveRaw();
                connection.ReceiveRaw();  // until the client disconnects
            });
        }
    }
    std::string URL(const std::string &path) const { return server_.URL(path); }

  private:
    Server server_;
};

TEST_F(Network, DeadHostIsAskedOnce) {
    const DeadHost host;
    for (const char *endpoint : {"wellknown", "authorization_endpoint", "token_endpoint"}) {
        appliance.SetClient(endpoint, host.URL(std::string("/") + endpoint));
    }
    const std::time_t begin = std::time(nullptr);
    const Report report = AskMachine({});
    EXPECT_THAT(std::time(nullptr) - begin, Lt(15));
    EXPECT_THAT(report.Findings(), Contains("discovery.reachable"));
    EXPECT_EQ(report.Find("token_endpoint.reachable", "not checked").found,
              "127.0.0.1 did not answer an earlier request");
}

struct AnswerRow {
    std::string name;
    std::string answer;
    std::string found;
    std::string remedy;
};

void PrintTo(const AnswerRow &row, std::ostream *stream) { *stream << row.name; }

class UnexpectedAnswer : public ::testing::TestWithParam<AnswerRow> {};

INSTANTIATE_TEST_SUITE_P(
    Doctor, UnexpectedAnswer,
    ::testing::Values(
        AnswerRow{"Empty", HTTPAnswer(""), "HTTP 200, empty", "Copy the address of the discovery document"},
        AnswerRow{"Page",
                  "HTTP/1.1 404 Not Found\r\nContent-Type: text/html\r\nContent-Length: 37\r\n\r\n"
                  "<html><TITLE> No such page </TITLE>..",
                  "HTTP 404, text/html, titled \"No such page\"", "Copy the address of the discovery document"},
        AnswerRow{"Redirect",
                  "HTTP/1.1 302 Found\r\nLocation: https://other.example/login\r\nContent-Length: 0\r\n\r\n",
                  "HTTP 302, redirects to https://other.example/login", "Copy the address"},
        AnswerRow{"Error", HTTPAnswer(R"({"error": "invalid_tenant", "error_description": "not found"})", "400 Bad"),
                  "HTTP 400, The provider refused: invalid_tenant (not found)", "Copy the address"},
        AnswerRow{"Unavailable", HTTPAnswer("", "503 Service Unavailable"), "HTTP 503, empty",
                  "The settings of this machine are not the cause."}),
    [](const auto &row) { return row.param.name; });

TEST_P(UnexpectedAnswer, IsDescribed) {
    Appliance appliance(Profile::kAzure);
    appliance.AnswerAt("/discovery", [](const std::string & /*request*/) { return GetParam().answer; });
    const Check finding = Ask({}).FirstFinding();
    EXPECT_EQ(finding.id, "discovery.document");
    EXPECT_THAT(finding.found, HasSubstr(GetParam().found));
    EXPECT_THAT(finding.remedy, HasSubstr(GetParam().remedy));
}

TEST_F(Network, DiscoveryIsFoundAtTheUsualVariants) {
    const std::string path = "/.well-known/openid-configuration";
    appliance.AnswerAt("/openid-configuration",
                       R"({"issuer": "https://a.example", "jwks_uri": "https://a.example/k"})");
    appliance.SetClient("wellknown", appliance.URL("/"));
    EXPECT_EQ(Ask({}).Find("discovery.document", "finding").remedy,
              "Set azure_wellknown to \"" + appliance.URL(path) + "\"");
}

TEST_F(Network, DiscoveryIsFoundWithoutTrailingSlash) {
    appliance.AnswerAt("/", "no such page", "404 Not Found");
    appliance.SetClient("wellknown", appliance.URL("/discovery/"));
    EXPECT_EQ(Ask({}).Find("discovery.document", "finding").remedy,
              "Set azure_wellknown to \"" + appliance.URL("/discovery") + "\"");
}

TEST_F(Network, EndlessResponseIsStopped) {
    const std::string answer = HTTPAnswer("{\"a\": \"" + std::string(5 << 20, 'x') + "\"}");
    appliance.AnswerAt("/discovery", [answer](const std::string & /*request*/) { return answer; });
    EXPECT_THAT(Ask({}).Find("discovery.reachable", "finding").found, HasSubstr("longer than 4 MiB"));
}

TEST_F(Network, ProvidersOwnWordForWrongCodeIsNoFinding) {
    appliance.AnswerAt("/token_endpoint", [](const std::string &request) {
        const bool isClientRight = PercentDecode(request).find(kClientSecret) != std::string::npos;
        return HTTPAnswer(isClientRight ? R"({"error": "invalid_code"})" : R"({"error": "unauthorized_client"})",
                          "403 Forbidden");
    });
    EXPECT_EQ(Ask({}).Find("token_endpoint.client", "good").found, "the provider accepts the client's id and secret");
    appliance.RefuseCodes("invalid_code");
    EXPECT_THAT(Ask({}).Find("token_endpoint.client", "note").remedy, HasSubstr("tavosso-doctor login"));
}

TEST_F(Network, ReportsAcceptanceOnlyIfWrongSecretIsRejected) {
    EXPECT_EQ(Ask({}).Find("token_endpoint.client", "good").found, "the provider accepts the client's id and secret");
    appliance.RefuseCodes("invalid_grant");
    EXPECT_THAT(Ask({}).Find("token_endpoint.client", "good").found, HasSubstr("did not reject"));
    const std::string output = RunDoctor({}).output;
    EXPECT_THAT(output, AllOf(HasSubstr("No findings.\n"), HasSubstr("Not proved: that the client secret is correct"),
                              HasSubstr("Next step: sudo tavosso-doctor login\n")));
}

}  // namespace

}  // namespace Test
