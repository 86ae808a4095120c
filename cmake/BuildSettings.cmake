# SPDX-License-Identifier: GPL-3.0-or-later

# Build-time settings of the client. Production code reads them from the generated
# BuildConfig.h; nothing moves an endpoint at run time.
set(VENDLORE_BUILD_NUMBER 1 CACHE STRING "Build number of this release")
set(VENDLORE_RELEASE_DATE "2026-12-16" CACHE STRING "Release date of this version (YYYY-MM-DD), for the package metadata")
set(VENDLORE_PACKAGE_MAINTAINER "Vendlore developers <packages@vendlore.net>" CACHE STRING "Maintainer named in the Debian package")
set(VENDLORE_APP_ID "net.vendlore.client" CACHE STRING "Application identifier (reverse-domain form)")
set(VENDLORE_RECEIPT_ENDPOINT "https://api.vendlore.net/receipts" CACHE STRING "HTTPS URL receipts are posted to")
set(VENDLORE_UPLOAD_COOKIE "cookie_name=qgvqua_nrupw" CACHE STRING "Cookie sent with every receipt upload (name=value)")
set(VENDLORE_VERSION_URL "https://release.vendlore.net/version.txt" CACHE STRING "Latest client version text")
set(VENDLORE_MESSAGE_URL "https://release.vendlore.net/message.txt" CACHE STRING "Server message text")
set(VENDLORE_DOWNLOAD_URL "https://vendlore.net/download" CACHE STRING "Download page")
set(VENDLORE_WEBSITE_URL "https://vendlore.net" CACHE STRING "Web site")
set(VENDLORE_SITE_NAME "vendlore.net" CACHE STRING "Web site name shown on the welcome page")
set(VENDLORE_DOCUMENTATION_URL "https://vendlore.net/docs" CACHE STRING "Documentation")

configure_file(${CMAKE_CURRENT_LIST_DIR}/BuildConfig.h.in
               ${CMAKE_BINARY_DIR}/generated/vendlore/BuildConfig.h @ONLY)
