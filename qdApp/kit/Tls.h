#pragma once

#include <memory>
#include <optional>
#include <string>

struct ssl_ctx_st;

namespace qd::kit {

/// A certificate and its private key, as PEM texts.
struct Identity {
    std::string certificate;
    std::string key;
};

/// A new P-256 key and a self-signed certificate for it that does not expire: nobody visits a well to renew one.
std::optional<Identity> makeIdentity(const std::string& commonName);

using TlsContext = std::shared_ptr<ssl_ctx_st>;

/// For a server that speaks TLS 1.2 and later. Null when a text is damaged or the two don't belong together.
TlsContext makeTlsContext(const Identity& identity);

} // namespace qd::kit
