#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""A web proxy on 127.0.0.1 that plays the part of the release sites.

A client set up with https_proxy=http://127.0.0.1:PORT asks it to CONNECT
to HOST:443; the proxy answers that tunnel itself, over TLS with
CERT_FILE and KEY_FILE, and serves ROOT/HOST/ as HOST's files. So a tool
such as uscan reads an https:// address exactly as it is written, with no
name resolved and nothing sent off the machine. A host without a folder
under ROOT gets 404 for every path.

usage: release_server.py ROOT CERT_FILE KEY_FILE PORT_FILE
The port, chosen by the system, is written to PORT_FILE once the proxy
listens. It serves until it is killed.
"""
import functools
import http.server
import os
import ssl
import sys


class SiteHandler(http.server.SimpleHTTPRequestHandler):
    """One request inside a tunnel, answered from the host's folder."""

    def log_message(self, format, *args):
        sys.stderr.write("release_server: %s\n" % (format % args))


class ProxyHandler(http.server.BaseHTTPRequestHandler):
    def log_message(self, format, *args):
        sys.stderr.write("release_server: %s\n" % (format % args))

    def do_CONNECT(self):
        host = self.path.rsplit(":", 1)[0]
        self.send_response(200, "Connection established")
        self.end_headers()
        self.wfile.flush()
        try:
            tunnel = self.server.tls.wrap_socket(self.connection, server_side=True)
        except (ssl.SSLError, OSError) as error:
            self.log_message("TLS with %s failed: %s", host, error)
            self.close_connection = True
            return
        site = os.path.join(self.server.root, host)
        if not os.path.isdir(site):
            # A folder that does not exist: every path is 404.
            site = os.path.join(self.server.root, ".no-such-host")
        SiteHandler(tunnel, self.client_address, self.server, directory=site)
        self.close_connection = True


def main():
    if len(sys.argv) != 5:
        sys.exit(__doc__.strip().split("\n\n")[2])
    root, cert, key, port_file = sys.argv[1:]
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), ProxyHandler)
    server.root = os.path.abspath(root)
    server.tls = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    server.tls.load_cert_chain(cert, key)
    with open(port_file + ".new", "w") as out:
        out.write("%d\n" % server.server_address[1])
    os.rename(port_file + ".new", port_file)
    server.serve_forever()


if __name__ == "__main__":
    main()
