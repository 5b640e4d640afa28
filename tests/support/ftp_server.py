# An FTP server for the tests, on 127.0.0.1: plain FTP, FTP with explicit
# TLS (AUTH TLS) or FTP with implicit TLS (TLS from the first byte).
# Arguments: mode (ftp, explicit, implicit), port, served folder, user,
# password, certificate file, key file and, optionally, the user's
# permissions (pyftpdlib's letters; all of them by default).
import os
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler, TLS_DTPHandler, TLS_FTPHandler
from pyftpdlib.servers import FTPServer
from OpenSSL import SSL

mode, port, root, user, password, certificate, key = sys.argv[1:8]
permissions = sys.argv[8] if len(sys.argv) > 8 else "elradfmwMT"
authorizer = DummyAuthorizer()
authorizer.add_user(user, password, root, perm=permissions)

if mode == "ftp":
    handler = FTPHandler
else:
    # curl resumes the control connection's TLS session on data connections,
    # which needs a session id context on the server side.
    context = SSL.Context(SSL.TLS_SERVER_METHOD)
    context.use_certificate_chain_file(certificate)
    context.use_privatekey_file(key)
    context.set_session_id(b"ferlo-test")

    # curl begins the data connection's TLS handshake before it sends the
    # transfer command; the stock handler takes that early data for a closed
    # connection.
    class DataHandler(TLS_DTPHandler):
        def readable(self):
            if self._ssl_requested and not self._ssl_established:
                return True
            return super().readable()

    class SecureHandler(TLS_FTPHandler):
        ssl_context = context
        dtp_handler = DataHandler
        tls_control_required = True
        tls_data_required = True

    class ImplicitHandler(SecureHandler):
        def handle(self):
            self.secure_connection(self.ssl_context)
            self._pbsz = True
            self._prot = True
            super().handle()

    handler = ImplicitHandler if mode == "implicit" else SecureHandler

handler.authorizer = authorizer
# A server of the older kind, without MLSD, when the environment asks for one.
if os.environ.get("FERLO_FTP_NO_MLSD"):
    handler.proto_cmds = {k: v for k, v in handler.proto_cmds.items() if k not in ("MLSD", "MLST")}
handler.banner = "ferlo test server"
server = FTPServer(("127.0.0.1", int(port)), handler)
print("ready", flush=True)
server.serve_forever()
