#include <gmock/gmock.h>

#include <ctime>
#include <string>

#include "tests/doctor/appliance.h"
#include "tests/doctor/doctor_process.h"
#include "tests/support/authority.h"
#include "tests/support/encoding.h"
#include "tests/support/server.h"

// What the doctor asks a provider, and what it does not claim.
namespace Test {

namespace {

using ::testing::AllOf;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Lt;
using ::testing::Not;

constexpr char kHost[] = "IP:127.0.0.1";
class Network : public ::testing::Test {
  protected:
    Appliance appliance{Profile::kAzure};
};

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

TEST_F(Network, RejectedTestCodeIsNoFinding) {
    for (const char *description : {"AADSTS9002313: malformed", "AADSTS70000", "AADSTS70008", "AADSTS54005"}) {
        appliance.RefuseCodes("invalid_grant", description);
        EXPECT_THAT(Ask({}).Find("token_endpoint.client", "good").found, HasSubstr("did not reject")) << description;
        appliance.RefuseCodes("invalid_request", description);
        EXPECT_THAT(Ask({}).Find("token_endpoint.client", "note").remedy, HasSubstr("login")) << description;
    }
}

TEST_F(Network, BusyProviderProvesNoAcceptance) {
    appliance.AnswerAt("/token_endpoint", [](const std::string &request) {
        const bool isClientRight = PercentDecode(request).find(kClientSecret) != std::string::npos;
        return HTTPAnswer(isClientRight ? R"({"error": "invalid_grant"})" : R"({"error": "temporarily_unavailable"})",
                          isClientRight ? "400 Bad Request" : "503 Service Unavailable");
    });
    EXPECT_THAT(Ask({}).Find("token_endpoint.client", "good").found, HasSubstr("did not reject"));
}

TEST_F(Network, ClientIDInQueryIsNoTenant) {
    appliance.SetClient("wellknown", appliance.URL("/discovery") + "?appid=00000000-1111-2222-3333-444444444444");
    EXPECT_THAT(Ask({}).Findings(), testing::IsEmpty());
}

TEST_F(Network, ReportsAcceptanceOnlyIfWrongSecretIsRejected) {
    EXPECT_EQ(Ask({}).Find("token_endpoint.client", "good").found, "the provider accepts the client's id and secret");
    appliance.RefuseCodes("invalid_grant");
    EXPECT_THAT(Ask({}).Find("token_endpoint.client", "good").found, HasSubstr("did not reject"));
    const std::string output = RunDoctor({}).output;
    EXPECT_THAT(output, AllOf(HasSubstr("No findings.\n"), HasSubstr("Not proved: that the client secret is correct"),
                              HasSubstr("Next step: sudo tavosso-doctor login\n")));
}

/// WebSphere's logins do not use the discovery document.
class UnusedDiscovery : public ::testing::Test {
  protected:
    void ExpectNote(const std::string &address, const std::string &id) {
        appliance.SetClient("wellknown", address);
        const Report report = Ask({});
        EXPECT_THAT(report.Findings(), IsEmpty()) << address;
        EXPECT_THAT(report.Find(id, "note").subject, HasSubstr("discovery document (unused)")) << address;
    }

    Appliance appliance{Profile::kWebSphere};
};

TEST_F(UnusedDiscovery, IsANoteIfItFails) {
    const Port port;
    ExpectNote("https://127.0.0.1:" + std::to_string(port.number()) + "/", "discovery.reachable");
    ExpectNote("https://login.invalid/", "discovery.reachable");
    ExpectNote(appliance.URL("/no-such-page"), "discovery.document");
}

TEST_F(UnusedDiscovery, MayHaveUntrustedCertificate) {
    const Server other(SelfSignedCertificateFor(kHost));
    appliance.SetClient("wellknown", other.URL("/"));
    const Report report = Ask({});
    EXPECT_THAT(report.Findings(), IsEmpty());
    EXPECT_THAT(report.Find("discovery.certificate", "note").found, HasSubstr("it is self-signed"));
}

TEST_F(UnusedDiscovery, MayHaveOtherEndpoints) {
    appliance.ChangeDiscovery(R"({"token_endpoint": "https://other.example/token"})");
    const Report report = Ask({});
    EXPECT_THAT(report.Findings(), IsEmpty());
    EXPECT_NE(report.Find("discovery.token_endpoint", "note").id, "");
}

TEST_F(UnusedDiscovery, MayBeMissingOrPastedWrongly) {
    for (const char *address : {"", "https://login.example/ ", "\xe2\x80\x9chttps://login.example\xe2\x80\x9d"}) {
        appliance.SetClient("wellknown", address);
        EXPECT_THAT(Ask({}).Findings(), IsEmpty()) << address;
    }
}

TEST_F(UnusedDiscovery, HasEndpointForWrongOne) {
    for (const std::string endpoint : {"authorization_endpoint", "token_endpoint"}) {
        Appliance other(Profile::kWebSphere);
        other.SetClient(endpoint, other.URL("/wrong"));
        EXPECT_EQ(OnlyFinding().remedy, "Set websphere_" + endpoint + " to \"" + other.URL("/" + endpoint) + "\"");
    }
}

TEST_F(UnusedDiscovery, DoesNotHideSilentTokenEndpoint) {
    const Port port;
    const std::string host = "https://127.0.0.1:" + std::to_string(port.number());
    appliance.SetClient("wellknown", host + "/discovery");
    appliance.SetClient("token_endpoint", host + "/token");
    EXPECT_EQ(OnlyFinding().id, "token_endpoint.reachable");
}

}  // namespace

}  // namespace Test
