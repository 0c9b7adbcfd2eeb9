/*
 * Creates a self-signed identity as PEM texts, and loads such texts into an OpenSSL server
 * context. Both ways run as one chain of `&&` that stops at the first failed step, and the caller
 * then gets nothing rather than a half-made object. The owning pointers free whatever was made by
 * then.
 */
#include "kit/Tls.h"

#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

namespace qd::kit {
namespace {

// Carries the release function in its type, so that a pointer with this deleter needs no room for
// it. What the function returns is dropped.
template <auto release>
struct Releaser {
    void operator()(auto* object) const { release(object); }
};
using Bio = std::unique_ptr<BIO, Releaser<BIO_free>>;
using Key = std::unique_ptr<EVP_PKEY, Releaser<EVP_PKEY_free>>;
using Certificate = std::unique_ptr<X509, Releaser<X509_free>>;
using Extension = std::unique_ptr<X509_EXTENSION, Releaser<X509_EXTENSION_free>>;

// The device's clock may not be set yet, so the certificate's dates don't come from it (RFC 5280, 4.1.2.5).
constexpr char validFrom[] = "20000101000000Z";
constexpr char neverExpires[] = "99991231235959Z";

bool addExtension(X509* certificate, int id, const std::string& value)
{
    // X509_add_ext stores a copy, at the end for -1, so the extension is still ours to free.
    const Extension extension(X509V3_EXT_conf_nid(nullptr, nullptr, id, value.c_str()));
    return extension && X509_add_ext(certificate, extension.get(), -1);
}

// The subject must be filled in before it is copied as the issuer, since equal names are what make
// the certificate self-issued. OpenSSL takes 1 to 64 characters for a common name, so an empty or
// longer one fails here.
bool describe(X509* certificate, const std::string& commonName)
{
    std::uint64_t serial = 0;
    X509_NAME* name = X509_get_subject_name(certificate);
    const auto* nameText = reinterpret_cast<const unsigned char*>(commonName.c_str());
    return RAND_bytes(reinterpret_cast<unsigned char*>(&serial), sizeof serial) == 1 &&
           X509_set_version(certificate, X509_VERSION_3) &&
           ASN1_INTEGER_set_uint64(X509_get_serialNumber(certificate), serial) &&
           ASN1_TIME_set_string_X509(X509_getm_notBefore(certificate), validFrom) &&
           ASN1_TIME_set_string_X509(X509_getm_notAfter(certificate), neverExpires) &&
           X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, nameText, -1, -1, 0) &&
           X509_set_issuer_name(certificate, name) && addExtension(certificate, NID_basic_constraints, "CA:FALSE") &&
           addExtension(certificate, NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1,DNS:" + commonName);
}

std::string textOf(const Bio& bio)
{
    char* text = nullptr;
    const long size = BIO_get_mem_data(bio.get(), &text);
    // The memory belongs to the BIO, so it is copied out before that is freed.
    return {text, static_cast<size_t>(size)};
}

// The BIO reads `text` in place, so the string must outlive it.
Bio readerOf(const std::string& text)
{
    return Bio(BIO_new_mem_buf(text.data(), static_cast<int>(text.size())));
}

} // namespace

std::optional<Identity> makeIdentity(const std::string& commonName)
{
    const Key key(EVP_EC_gen("P-256"));
    const Certificate certificate(X509_new());
    const Bio certificateText(BIO_new(BIO_s_mem()));
    const Bio keyText(BIO_new(BIO_s_mem()));
    // The signature covers the names, dates, extensions and public key, so signing comes after all
    // of them and before the certificate is written. The key is written without a cipher, hence
    // unencrypted.
    const bool made = key && certificate && certificateText && keyText && describe(certificate.get(), commonName) &&
                      X509_set_pubkey(certificate.get(), key.get()) &&
                      X509_sign(certificate.get(), key.get(), EVP_sha256()) &&
                      PEM_write_bio_X509(certificateText.get(), certificate.get()) &&
                      PEM_write_bio_PrivateKey(keyText.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr);
    if (!made)
        return std::nullopt;
    return Identity{textOf(certificateText), textOf(keyText)};
}

TlsContext makeTlsContext(const Identity& identity)
{
    // Without a password of ours OpenSSL would ask the terminal for that of an encrypted key.
    char noPassword[] = "";
    const Certificate certificate(
        PEM_read_bio_X509(readerOf(identity.certificate).get(), nullptr, nullptr, noPassword));
    const Key key(PEM_read_bio_PrivateKey(readerOf(identity.key).get(), nullptr, nullptr, noPassword));
    const TlsContext context(SSL_CTX_new(TLS_server_method()), SSL_CTX_free);
    // A text that could not be read has left a null pointer, which ends the chain before OpenSSL
    // sees it. The context takes its own references to certificate and key, so ours may go at the
    // end of the function.
    const bool usable = certificate && key && context && SSL_CTX_set_min_proto_version(context.get(), TLS1_2_VERSION) &&
                        SSL_CTX_use_certificate(context.get(), certificate.get()) == 1 &&
                        SSL_CTX_use_PrivateKey(context.get(), key.get()) == 1 &&
                        SSL_CTX_check_private_key(context.get());
    if (!usable)
        return nullptr;
    // Tickets resume sessions without memory on our side.
    SSL_CTX_set_session_cache_mode(context.get(), SSL_SESS_CACHE_OFF);
    return context;
}

} // namespace qd::kit
