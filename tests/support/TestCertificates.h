// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <openssl/types.h>

#include <string>

#include "support/TempDir.h"

namespace vendlore::test {

// Throwaway certificates made with OpenSSL at run time:
//  - a CA (EC P-256, self-signed, CA:TRUE, keyCertSign),
//  - a server certificate signed by it for IP:127.0.0.1 and DNS:localhost,
//    valid from an hour ago until a day ahead,
//  - a second, unrelated CA that signed nothing the server presents.
class TestCertificates {
public:
    // Made once per process (thread-safe); its files last until the process ends.
    static const TestCertificates& Shared();

    TestCertificates(const TestCertificates&) = delete;
    TestCertificates& operator=(const TestCertificates&) = delete;

    // PEM file holding the CA that signed the server certificate (for HttpOptions::caBundle).
    const std::string& caBundlePath() const { return caBundlePath_; }
    // PEM file of the unrelated CA: a client trusting only it must refuse the server.
    const std::string& otherCaBundlePath() const { return otherCaBundlePath_; }

    const std::string& caCertificatePem() const { return caCertificatePem_; }
    const std::string& serverCertificatePem() const { return serverCertificatePem_; }
    const std::string& serverKeyPem() const { return serverKeyPem_; }

    // Installs the server certificate and key in `context`; throws std::runtime_error on failure.
    void ConfigureServer(SSL_CTX* context) const;

private:
    TestCertificates();

    TempDir folder_{"vendlore-certs"};
    std::string caCertificatePem_;
    std::string serverCertificatePem_;
    std::string serverKeyPem_;
    std::string caBundlePath_;
    std::string otherCaBundlePath_;
};

}  // namespace vendlore::test
