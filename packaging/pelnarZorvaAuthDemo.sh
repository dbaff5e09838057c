#!/bin/sh
# Runs the login demo of this installed tree on its demo product file.
# Options as LoginDemo's; the password from --password, PELNAR_DEMO_PASSWORD
# or the console.
prefix=$(cd "$(dirname "$0")/.." && pwd)
demo="$prefix/share/pelnarZorvaAuth/demo"
exec "${JAVA:-java}" --enable-native-access=ALL-UNNAMED -Djava.library.path="$prefix/lib" \
  -cp "$prefix/share/java/pelnarZorvaAuth.jar:$demo/pelnarZorvaAuthDemo.jar" \
  com.brivane.kalmora.example.LoginDemo --init "product=$demo/demoProduct.txt" "$@"
