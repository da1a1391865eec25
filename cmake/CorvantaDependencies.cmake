# Every outside library the project links, found once.
find_package(Qt6 6.4 REQUIRED COMPONENTS Core Gui Widgets Network Svg Qml)
find_package(QCoro6 0.8 REQUIRED COMPONENTS Core Network)
find_package(nlohmann_json 3.11 REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(FYAML REQUIRED IMPORTED_TARGET libfyaml)
find_package(SQLite3 REQUIRED)
find_package(Qt6Keychain REQUIRED)
qcoro_enable_coroutines()
