# Every outside library the project links, found once.
find_package(Qt6 6.4 REQUIRED COMPONENTS Core Gui Widgets Network Svg Qml)
find_package(QCoro6 0.8 REQUIRED COMPONENTS Core Network)
find_package(nlohmann_json 3.11 REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(FYAML REQUIRED IMPORTED_TARGET libfyaml)
pkg_check_modules(QRENCODE REQUIRED IMPORTED_TARGET libqrencode)
pkg_check_modules(MD4C_HTML REQUIRED IMPORTED_TARGET md4c-html)
find_package(SQLite3 REQUIRED)
find_package(Qt6Keychain REQUIRED)
qcoro_enable_coroutines()
# Only the web library (corvanta_web) and its tests link WebEngine.
find_package(Qt6 6.4 REQUIRED COMPONENTS WebEngineWidgets WebChannel)
