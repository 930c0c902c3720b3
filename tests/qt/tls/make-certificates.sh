#!/bin/sh
# Makes the TLS tests' authority and the certificate it signs for this machine's loopback address. Neither key
# protects anything: they only let a test trust a server of its own.
set -eu
cd "$(dirname "$0")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 36500 -subj "/CN=Dowsel test authority" \
  -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign -keyout "$work/ca-key.pem" \
  -out authority.pem
openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -subj "/CN=127.0.0.1" -keyout server-key.pem \
  -out "$work/server.csr"
printf 'subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n' \
  >"$work/server.ext"
openssl x509 -req -in "$work/server.csr" -CA authority.pem -CAkey "$work/ca-key.pem" -CAcreateserial \
  -CAserial "$work/serial" -days 36500 -extfile "$work/server.ext" -out server.pem
