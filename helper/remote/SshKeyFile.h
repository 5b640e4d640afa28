#pragma once

#include <QByteArray>

// What the connection form needs to know of an SSH private key file: whether
// a passphrase opens it. PEM keys say so in their headers ("Proc-Type:
// 4,ENCRYPTED", "BEGIN ENCRYPTED PRIVATE KEY"); keys in OpenSSH's own format
// name their cipher inside the base64 body ("none" when not encrypted), so
// their text never contains the word.
class FerloSshKeyFile {
public:
    FerloSshKeyFile() = delete;

    static bool isEncrypted(const QByteArray& keyText);

private:
    // The cipher named by an OpenSSH-format key; empty when the text holds
    // no such key or its body cannot be read.
    static QByteArray openSSHCipherName(const QByteArray& keyText);
};
