# Settings of the self-updater: the update host, the makers' pinned Ed25519 public keys (raw, 64 hexadecimal
# digits each, comma separated; the private keys never enter the repository) and, in test builds, a key pair
# made here for the tests with the routing of the update host to a loopback server.
set(NOKTO_UPDATE_HOST "nokto.invalid" CACHE STRING "Host name of the update host (its www. form is allowed too)")
set(NOKTO_UPDATE_PUBLIC_KEYS "" CACHE STRING "Pinned Ed25519 public keys of the maker, hex, comma separated")
option(NOKTO_UPDATE_TEST_HOOKS "Test build: pin a test key, read a loopback route and a test CA (off in release)"
       ${NOKTO_BUILD_TESTS})

find_package(CURL REQUIRED)
find_package(LibArchive REQUIRED)

set(nokto_update_keys "${NOKTO_UPDATE_PUBLIC_KEYS}")
if(NOKTO_UPDATE_TEST_HOOKS)
  find_program(OPENSSL_PROGRAM openssl REQUIRED)
  set(NOKTO_TEST_UPDATE_KEY ${CMAKE_BINARY_DIR}/update-test-key.pem)
  if(NOT EXISTS ${NOKTO_TEST_UPDATE_KEY})
    execute_process(COMMAND ${OPENSSL_PROGRAM} genpkey -algorithm ed25519 -out ${NOKTO_TEST_UPDATE_KEY}
                    COMMAND_ERROR_IS_FATAL ANY)
  endif()
  execute_process(COMMAND ${OPENSSL_PROGRAM} pkey -in ${NOKTO_TEST_UPDATE_KEY} -pubout -outform DER
                          -out ${CMAKE_BINARY_DIR}/update-test-key.der COMMAND_ERROR_IS_FATAL ANY)
  file(READ ${CMAKE_BINARY_DIR}/update-test-key.der nokto_test_key_der HEX)
  # The raw key is the last 32 bytes of the DER form.
  string(LENGTH "${nokto_test_key_der}" nokto_der_length)
  math(EXPR nokto_key_start "${nokto_der_length} - 64")
  string(SUBSTRING "${nokto_test_key_der}" ${nokto_key_start} 64 nokto_test_public_key)
  if(nokto_update_keys)
    set(nokto_update_keys "${nokto_update_keys},${nokto_test_public_key}")
  else()
    set(nokto_update_keys "${nokto_test_public_key}")
  endif()
endif()

set(NOKTO_UPDATE_DEFINITIONS NOKTO_UPDATE_HOST="${NOKTO_UPDATE_HOST}" NOKTO_UPDATE_PUBLIC_KEYS="${nokto_update_keys}")
if(NOKTO_UPDATE_TEST_HOOKS)
  list(APPEND NOKTO_UPDATE_DEFINITIONS NOKTO_UPDATE_TEST_HOOKS)
endif()
