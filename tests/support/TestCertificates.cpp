// SPDX-License-Identifier: GPL-3.0-or-later

#include "support/TestCertificates.h"

#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>
#include <stdexcept>
#include <string_view>
#include <utility>

namespace vendlore::test {

namespace {

// Makes two certificate authorities and a server certificate with OpenSSL, exports them as PEM
// text and files, and loads the server's pair into a TLS context. The constructor works in order:
// the CA comes first because its key signs the server certificate. OpenSSL failures go through
// Check and Fail, which turn them into exceptions, while owning pointers free what was already
// made. Only PEM text and paths are kept, so ConfigureServer parses the text again on each call.
constexpr long kOneHour = 60L * 60L;
constexpr long kOneDay = 24L * kOneHour;

// The free function is part of the type, so the pointers need no deleter argument. It must return
// void, which is why BIO uses BIO_free_all: BIO_free returns int.
template <typename T, void (*Free)(T*)>
struct Deleter {
    void operator()(T* object) const { Free(object); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using CertPtr = std::unique_ptr<X509, Deleter<X509, X509_free>>;
using BioPtr = std::unique_ptr<BIO, Deleter<BIO, BIO_free_all>>;
using NamePtr = std::unique_ptr<X509_NAME, Deleter<X509_NAME, X509_NAME_free>>;
using BignumPtr = std::unique_ptr<BIGNUM, Deleter<BIGNUM, BN_free>>;

[[noreturn]] void Fail(std::string_view what) {
    std::string text = "test certificates: " + std::string(what);
    // Reports the earliest queued error. The rest are cleared below so that they cannot turn up in
    // the message of a later, unrelated failure.
    if (const unsigned long code = ERR_get_error(); code != 0) {
        char reason[256];
        ERR_error_string_n(code, reason, sizeof reason);
        text += ": ";
        text += reason;
    }
    ERR_clear_error();
    throw std::runtime_error(text);
}

void Check(bool ok, std::string_view what) {
    if (!ok) {
        Fail(what);
    }
}

KeyPtr MakeKey() {
    KeyPtr key(EVP_EC_gen("P-256"));
    Check(key != nullptr, "EC key");
    return key;
}

// `value` is in OpenSSL's configuration syntax, such as "critical,CA:TRUE", and also names the
// step if it fails.
void AddExtension(X509* cert, X509* issuer, int nid, const char* value) {
    X509V3_CTX context;
    // There is no configuration database behind the context, so values cannot refer to named
    // sections.
    X509V3_set_ctx_nodb(&context);
    // "hash" reads the key of `cert`, and "keyid" reads the identifier of `issuer`, so both must
    // be in the context.
    X509V3_set_ctx(&context, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    Check(extension != nullptr, value);
    // X509_add_ext stores a copy, so this one is freed whatever the result. Check waits until
    // after that, because a throw before it would leak the extension.
    const bool added = X509_add_ext(cert, extension, -1) == 1;
    X509_EXTENSION_free(extension);
    Check(added, value);
}

// A certificate for `subjectKey` named `commonName`; signed by `issuer`/`issuerKey`, or by
// itself when `issuer` is null.
CertPtr MakeCertificate(const std::string& commonName, EVP_PKEY* subjectKey, X509* issuer,
                        EVP_PKEY* issuerKey, bool isCa) {
    CertPtr cert(X509_new());
    Check(cert != nullptr, "X509_new");
    Check(X509_set_version(cert.get(), X509_VERSION_3) == 1, "version");

    unsigned char serialBytes[16];
    Check(RAND_bytes(serialBytes, sizeof serialBytes) == 1, "serial");
    serialBytes[0] &= 0x7f;  // keep the serial positive
    BignumPtr serial(BN_bin2bn(serialBytes, sizeof serialBytes, nullptr));
    // X509_get_serialNumber returns the certificate's own field, which is filled in place.
    Check(serial != nullptr &&
              BN_to_ASN1_INTEGER(serial.get(), X509_get_serialNumber(cert.get())) != nullptr,
          "serial");

    // Offsets are in seconds from now: a certificate made at 10:00 is valid from 09:00 until 10:00
    // the next day. The hour back allows for clocks that differ a little.
    Check(X509_gmtime_adj(X509_getm_notBefore(cert.get()), -kOneHour) != nullptr, "notBefore");
    Check(X509_gmtime_adj(X509_getm_notAfter(cert.get()), kOneDay) != nullptr, "notAfter");

    NamePtr name(X509_NAME_new());
    // The && chain stops at the first failing step. A length of -1 means the text is
    // NUL-terminated.
    Check(name != nullptr &&
              X509_NAME_add_entry_by_txt(name.get(), "O", MBSTRING_ASC,
                                         reinterpret_cast<const unsigned char*>("Vendlore tests"),
                                         -1, -1, 0) == 1 &&
              X509_NAME_add_entry_by_txt(name.get(), "CN", MBSTRING_ASC,
                                         reinterpret_cast<const unsigned char*>(commonName.c_str()),
                                         -1, -1, 0) == 1,
          "subject name");
    Check(X509_set_subject_name(cert.get(), name.get()) == 1, "subject");
    // A self-signed certificate copies the issuer name from itself, so its subject must be set
    // before this point.
    X509* signer = issuer != nullptr ? issuer : cert.get();
    Check(X509_set_issuer_name(cert.get(), X509_get_subject_name(signer)) == 1, "issuer");
    // Has to precede the extensions, as the subject key identifier is a hash of this key.
    Check(X509_set_pubkey(cert.get(), subjectKey) == 1, "public key");

    // The authority key identifier is taken from the signer's subject key identifier. When a
    // certificate signs itself, this one must therefore be added first.
    AddExtension(cert.get(), signer, NID_subject_key_identifier, "hash");
    AddExtension(cert.get(), signer, NID_authority_key_identifier, "keyid:always");
    // A CA may sign certificates and revocation lists; the server certificate may only prove its
    // identity in a TLS handshake. "critical" makes a verifier that does not understand the
    // extension reject the certificate.
    if (isCa) {
        AddExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:TRUE");
        AddExtension(cert.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        AddExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:FALSE");
        AddExtension(cert.get(), signer, NID_key_usage, "critical,digitalSignature");
        AddExtension(cert.get(), signer, NID_ext_key_usage, "serverAuth");
        // Clients match the host against these entries. An address needs its own IP entry, since a
        // DNS entry does not match it.
        AddExtension(cert.get(), signer, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
    }

    // Signing comes last because the signature covers all the fields above. X509_sign returns the
    // signature's size, hence the test for more than 0.
    Check(X509_sign(cert.get(), issuerKey, EVP_sha256()) > 0, "sign");
    return cert;
}

std::string BioText(BIO* bio) {
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    // The data belongs to the BIO and has no terminating NUL, so it is copied by size while the
    // BIO is alive.
    return std::string(data, static_cast<size_t>(size));
}

std::string CertificatePem(X509* cert) {
    BioPtr bio(BIO_new(BIO_s_mem()));
    Check(bio != nullptr && PEM_write_bio_X509(bio.get(), cert) == 1, "certificate PEM");
    return BioText(bio.get());
}

std::string KeyPem(EVP_PKEY* key) {
    BioPtr bio(BIO_new(BIO_s_mem()));
    // No cipher and no password give an unencrypted key, which ConfigureServer can read without a
    // passphrase.
    Check(bio != nullptr &&
              PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr) == 1,
          "key PEM");
    return BioText(bio.get());
}

BioPtr ReadOnlyBio(const std::string& text) {
    // The BIO reads `text` in place, so the string must outlive it. A temporary passed here would
    // leave it dangling.
    BioPtr bio(BIO_new_mem_buf(text.data(), static_cast<int>(text.size())));
    Check(bio != nullptr, "BIO_new_mem_buf");
    return bio;
}

}  // namespace

const TestCertificates& TestCertificates::Shared() {
    // If the constructor throws, the object counts as not made and the next call tries again.
    static const TestCertificates shared;
    return shared;
}

TestCertificates::TestCertificates() {
    const KeyPtr caKey = MakeKey();
    // A null issuer with the certificate's own key makes it self-signed.
    const CertPtr ca = MakeCertificate("Vendlore Test CA", caKey.get(), nullptr, caKey.get(), true);
    const KeyPtr serverKey = MakeKey();
    const CertPtr server =
        MakeCertificate("localhost", serverKey.get(), ca.get(), caKey.get(), false);
    const KeyPtr otherKey = MakeKey();
    const CertPtr other =
        MakeCertificate("Unrelated Test CA", otherKey.get(), nullptr, otherKey.get(), true);

    caCertificatePem_ = CertificatePem(ca.get());
    serverCertificatePem_ = CertificatePem(server.get());
    serverKeyPem_ = KeyPem(serverKey.get());
    caBundlePath_ = folder_.Write("ca.pem", caCertificatePem_);
    // The private keys of both CAs are dropped when the constructor ends, so nothing more can be
    // signed with them.
    otherCaBundlePath_ = folder_.Write("other-ca.pem", CertificatePem(other.get()));
}

void TestCertificates::ConfigureServer(SSL_CTX* context) const {
    const BioPtr certBio = ReadOnlyBio(serverCertificatePem_);
    const CertPtr cert(PEM_read_bio_X509(certBio.get(), nullptr, nullptr, nullptr));
    Check(cert != nullptr, "read server certificate");
    const BioPtr keyBio = ReadOnlyBio(serverKeyPem_);
    const KeyPtr key(PEM_read_bio_PrivateKey(keyBio.get(), nullptr, nullptr, nullptr));
    Check(key != nullptr, "read server key");
    // The context takes its own references to the certificate and key, so the local pointers may
    // release theirs on return.
    Check(SSL_CTX_use_certificate(context, cert.get()) == 1, "use server certificate");
    Check(SSL_CTX_use_PrivateKey(context, key.get()) == 1, "use server key");
    // Compares the public key in the certificate with the private key, so a mismatched pair fails
    // here and not in a later handshake.
    Check(SSL_CTX_check_private_key(context) == 1, "server key matches certificate");
}

}  // namespace vendlore::test
