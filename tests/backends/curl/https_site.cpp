// The https server of the tests on OpenSSL: the test authority and each site's certificate are
// made when they are first needed, so no key or certificate is kept in the source tree and none
// ever expires there. Connections are served one after another on the site's own thread.

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <thread>

#include "loopback_server.h"
#include "loopback_socket.h"

namespace plakaru::testing {
namespace {

struct KeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct CertificateFree {
    void operator()(X509* certificate) const { X509_free(certificate); }
};
struct ContextFree {
    void operator()(SSL_CTX* context) const { SSL_CTX_free(context); }
};
struct SessionFree {
    void operator()(SSL* session) const { SSL_free(session); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;
using Certificate = std::unique_ptr<X509, CertificateFree>;
using Context = std::unique_ptr<SSL_CTX, ContextFree>;
using Session = std::unique_ptr<SSL, SessionFree>;

constexpr long kValidSeconds = 24L * 60 * 60;
constexpr int kServeTimeoutSeconds = 10;

void Check(bool done, const char* what) {
    if (!done) throw std::runtime_error(std::string("test certificate: ") + what + " failed");
}

void AddExtension(X509* certificate, X509* issuer, int nid, const char* value) {
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    Check(extension != nullptr && X509_add_ext(certificate, extension, -1) == 1, "an extension");
    X509_EXTENSION_free(extension);
}

struct Issued {
    Key key;
    Certificate certificate;
};

// A certificate for a new key: an authority's when `altName` is empty, signed by itself when no
// issuer is given.
Issued Issue(const char* commonName, const char* altName, const Issued* issuer) {
    static std::atomic<long> serial{1};
    Issued made{Key(EVP_EC_gen("P-256")), Certificate(X509_new())};
    Check(made.key && made.certificate, "a key");
    X509* certificate = made.certificate.get();
    X509_set_version(certificate, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate), serial++);
    X509_gmtime_adj(X509_getm_notBefore(certificate), -kValidSeconds);
    X509_gmtime_adj(X509_getm_notAfter(certificate), kValidSeconds);
    X509_set_pubkey(certificate, made.key.get());
    X509_NAME* name = X509_get_subject_name(certificate);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName),
                               -1, -1, 0);
    X509* signer = issuer ? issuer->certificate.get() : certificate;
    X509_set_issuer_name(certificate, X509_get_subject_name(signer));
    const bool authority = altName == nullptr;
    AddExtension(certificate, signer, NID_basic_constraints,
                 authority ? "critical,CA:TRUE" : "critical,CA:FALSE");
    AddExtension(certificate, signer, NID_key_usage,
                 authority ? "critical,keyCertSign,cRLSign" : "critical,digitalSignature");
    AddExtension(certificate, signer, NID_subject_key_identifier, "hash");
    if (!authority) {
        AddExtension(certificate, signer, NID_authority_key_identifier, "keyid:always");
        AddExtension(certificate, signer, NID_ext_key_usage, "serverAuth");
        AddExtension(certificate, signer, NID_subject_alt_name, altName);
    }
    Check(X509_sign(certificate, issuer ? issuer->key.get() : made.key.get(), EVP_sha256()) > 0, "signing");
    return made;
}

// The test authority, made once for the test program, its certificate in a file of its own.
class TestAuthority {
public:
    TestAuthority()
        : issued_(Issue("Plakaru test authority", nullptr, nullptr)),
          file_(std::filesystem::temp_directory_path() /
                ("plakaru-test-authority-" + std::to_string(::getpid()) + ".pem")) {
        FILE* out = std::fopen(file_.c_str(), "w");
        Check(out != nullptr, "writing the authority");
        const bool written = PEM_write_X509(out, issued_.certificate.get()) == 1;
        Check(std::fclose(out) == 0 && written, "writing the authority");
    }
    ~TestAuthority() { std::filesystem::remove(file_); }
    TestAuthority(const TestAuthority&) = delete;
    TestAuthority& operator=(const TestAuthority&) = delete;

    [[nodiscard]] const Issued& Issuer() const { return issued_; }
    [[nodiscard]] std::string File() const { return file_.string(); }

private:
    Issued issued_;
    std::filesystem::path file_;
};

const TestAuthority& Authority() {
    static const TestAuthority authority;
    return authority;
}

class OpenSslSite final : public HttpsSite {
public:
    OpenSslSite(std::string reply, SiteCertificate kind) : reply_(std::move(reply)) {
        std::optional<Issued> ownAuthority;
        if (kind == SiteCertificate::ByAnotherAuthority)
            ownAuthority.emplace(Issue("An authority nobody trusts", nullptr, nullptr));
        const Issued& issuer = ownAuthority ? *ownAuthority : Authority().Issuer();
        const char* altName =
            kind == SiteCertificate::ForAnotherName ? "DNS:another.invalid" : "IP:127.0.0.1";
        leaf_ = Issue("Plakaru test site", altName, &issuer);
        context_.reset(SSL_CTX_new(TLS_server_method()));
        Check(context_ && SSL_CTX_use_certificate(context_.get(), leaf_.certificate.get()) == 1 &&
                  SSL_CTX_use_PrivateKey(context_.get(), leaf_.key.get()) == 1,
              "the server's context");
        listener_ = loopback::OpenStream();
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        Check(bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                  listen(listener_, 8) == 0 &&
                  getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) == 0 &&
                  pipe(stop_) == 0,
              "listening");
        port_ = ntohs(address.sin_port);
        server_ = std::thread([this] { AcceptLoop(); });
    }
    ~OpenSslSite() override {
        ::close(stop_[1]);
        server_.join();
        ::close(stop_[0]);
        ::close(listener_);
    }
    OpenSslSite(const OpenSslSite&) = delete;
    OpenSslSite& operator=(const OpenSslSite&) = delete;

    [[nodiscard]] std::string Address(std::string_view path) const override {
        return "https://127.0.0.1:" + std::to_string(port_) + std::string(path);
    }
    [[nodiscard]] std::size_t Requests() const override { return requests_.load(); }

private:
    void AcceptLoop() {
        // A client that goes away mid-answer makes the write fail here, never end the program.
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
        while (true) {
            pollfd waits[2] = {{listener_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
            if (::poll(waits, 2, -1) < 0 || waits[1].revents != 0) return;
            const int connection = ::accept(listener_, nullptr, nullptr);
            if (connection < 0) continue;
            Serve(connection);
            ::close(connection);
        }
    }

    // A client that refuses the certificate ends the handshake: nothing is read or answered.
    void Serve(int connection) {
        const timeval limit{kServeTimeoutSeconds, 0};
        setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        setsockopt(connection, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
        const Session session(SSL_new(context_.get()));
        if (!session || SSL_set_fd(session.get(), connection) != 1 || SSL_accept(session.get()) != 1) {
            ERR_clear_error();
            return;
        }
        std::string request;
        char piece[4096];
        while (request.find("\r\n\r\n") == std::string::npos) {
            const int read = SSL_read(session.get(), piece, sizeof piece);
            if (read <= 0) return;
            request.append(piece, static_cast<std::size_t>(read));
        }
        ++requests_;
        SSL_write(session.get(), reply_.data(), static_cast<int>(reply_.size()));
        SSL_shutdown(session.get());
        ERR_clear_error();
    }

    std::string reply_;
    Issued leaf_;
    Context context_;
    int listener_ = -1;
    int port_ = 0;
    int stop_[2] = {-1, -1};
    std::atomic<std::size_t> requests_{0};
    std::thread server_;
};

}  // namespace

std::unique_ptr<HttpsSite> StartHttpsSite(std::string reply, SiteCertificate certificate) {
    return std::make_unique<OpenSslSite>(std::move(reply), certificate);
}

std::string TestAuthorityFile() {
    return Authority().File();
}

}  // namespace plakaru::testing
