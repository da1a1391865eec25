// Every template of every language, evaluated through the lookup of the
// active locale.

#include <functional>

#include <QStringList>
#include <gtest/gtest.h>

#include "l10n/locale.h"
#include "l10n/message_loader.h"
#include "l10n/message_lookup.h"

using namespace corvanta::l10n;
using namespace Qt::StringLiterals;

namespace {

// The position of a language here is its index into expected of each TemplateCase: "en" is 0 and
// "zh_TW" is 6. Adding, removing or moving a name needs the same change in each row of kTemplates
// and, if the count changes, in the array size 7. The names also go through parseLocale, so they
// have to be spelled the way it reads them.
const char* const kLanguages[] = {"en", "ja", "ko", "ru", "vi", "zh_CN", "zh_TW"};

// One row ties a template to its arguments and its finished texts. A row with an eighth text does
// not compile, but a row with too few does: the rest are null QStrings, which equal only an empty
// result, so the gap shows up as a failed comparison under the language concerned.
struct TemplateCase {
    const char* key;
    // The position in the list is the slot: the first entry fills {0}, the second {1}. For
    // retryWithCount, {"2", "3"} gives "Retry (2/3)". Numbers are passed as text already.
    QStringList args;
    QString expected[7];  // in the order of kLanguages
};

// The rows are sorted by key. Texts are compared character by character, so spacing and
// punctuation count: in zh_CN, chatFileNotFound has a full-width colon with no space after it,
// while refreshFailed has an ASCII colon and a space. A short marker such as X makes the place of
// the argument visible, which differs between languages: "X details" in English, "Детали X" in
// Russian.
const TemplateCase kTemplates[] = {
    {"chatFileNotFound", {u"X"_s},
     {u"File not found: X"_s,
      u"ファイルが見つかりません: X"_s,
      u"파일을 찾을 수 없습니다: X"_s,
      u"Файл не найден: X"_s,
      u"Không tìm thấy tệp: X"_s,
      u"找不到文件：X"_s,
      u"找不到檔案：X"_s}},
    {"chatFileNotRegular", {u"X"_s},
     {u"Not a regular file: X"_s,
      u"通常のファイルではありません: X"_s,
      u"일반 파일이 아닙니다: X"_s,
      u"Это не обычный файл: X"_s,
      u"Không phải tệp thông thường: X"_s,
      u"不是普通文件：X"_s,
      u"不是一般檔案：X"_s}},
    {"chatFileUnreadable", {u"X"_s, u"Y"_s},
     {u"Cannot read X: Y"_s,
      u"X を読み込めません: Y"_s,
      u"X을(를) 읽을 수 없습니다: Y"_s,
      u"Не удалось прочитать X: Y"_s,
      u"Không đọc được X: Y"_s,
      u"无法读取X：Y"_s,
      u"無法讀取X：Y"_s}},
    {"clearDataDatabaseFailed", {u"X"_s},
     {u"The database was not closed: X"_s,
      u"データベースを閉じられませんでした: X"_s,
      u"데이터베이스를 닫지 못했습니다: X"_s,
      u"Не удалось закрыть базу данных: X"_s,
      u"Không đóng được cơ sở dữ liệu: X"_s,
      u"数据库未能关闭：X"_s,
      u"資料庫未能關閉：X"_s}},
    {"clearDataNotDeleted", {u"X"_s},
     {u"Not deleted: X"_s,
      u"削除されませんでした: X"_s,
      u"삭제되지 않음: X"_s,
      u"Не удалено: X"_s,
      u"Chưa xóa được: X"_s,
      u"未能删除：X"_s,
      u"未能刪除：X"_s}},
    {"clearDataPreferencesFailed", {u"X"_s},
     {u"The preferences were not cleared: X"_s,
      u"設定を消去できませんでした: X"_s,
      u"설정을 지우지 못했습니다: X"_s,
      u"Не удалось очистить настройки: X"_s,
      u"Không xóa được cài đặt: X"_s,
      u"偏好设置未能清除：X"_s,
      u"偏好設定未能清除：X"_s}},
    {"clearDataProfilesFailed", {u"X"_s},
     {u"The profiles were not cleared: X"_s,
      u"プロファイルを消去できませんでした: X"_s,
      u"프로필을 지우지 못했습니다: X"_s,
      u"Не удалось очистить профили: X"_s,
      u"Không xóa được các cấu hình: X"_s,
      u"配置文件未能清除：X"_s,
      u"設定檔未能清除：X"_s}},
    {"daysAgo", {u"7"_s},
     {u"7 days ago"_s,
      u"7 日前"_s,
      u"7일 전"_s,
      u"7 дней назад"_s,
      u"7 ngày trước"_s,
      u"7 天前"_s,
      u"7 天前"_s}},
    {"deleteMultipTip", {u"X"_s},
     {u"Are you sure you want to delete the selected X?"_s,
      u"選択されたXを削除してもよろしいですか？"_s,
      u"선택한 X을(를) 삭제하시겠습니까?"_s,
      u"Вы уверены, что хотите удалить выбранные X?"_s,
      u"Bạn có chắc muốn xóa X đã chọn không?"_s,
      u"确定删除选中的X吗？"_s,
      u"確定刪除選中的X嗎？"_s}},
    {"deleteTip", {u"X"_s},
     {u"Are you sure you want to delete the current X?"_s,
      u"現在のXを削除してもよろしいですか？"_s,
      u"현재 X을(를) 삭제하시겠습니까?"_s,
      u"Вы уверены, что хотите удалить текущий X?"_s,
      u"Bạn có chắc muốn xóa X hiện tại không?"_s,
      u"确定删除当前X吗？"_s,
      u"確定刪除當前X嗎？"_s}},
    {"details", {u"X"_s},
     {u"X details"_s,
      u"X詳細"_s,
      u"X 세부정보"_s,
      u"Детали X"_s,
      u"Chi tiết X"_s,
      u"X详情"_s,
      u"X詳情"_s}},
    {"emptyTip", {u"X"_s},
     {u"X cannot be empty"_s,
      u"Xは空欄にできません"_s,
      u"X은(는) 비워둘 수 없습니다"_s,
      u"X не может быть пустым"_s,
      u"X không được để trống"_s,
      u"X不能为空"_s,
      u"X不能為空"_s}},
    {"existsTip", {u"X"_s},
     {u"Current X already exists"_s,
      u"現在のXは既に存在しています"_s,
      u"현재 X이(가) 이미 존재합니다"_s,
      u"Текущий X уже существует"_s,
      u"X hiện tại đã tồn tại"_s,
      u"X当前已存在"_s,
      u"X當前已存在"_s}},
    {"folderNotCreated", {u"X"_s},
     {u"Cannot create the folder X"_s,
      u"フォルダを作成できません: X"_s,
      u"폴더를 만들 수 없습니다: X"_s,
      u"Не удалось создать папку X"_s,
      u"Không tạo được thư mục X"_s,
      u"无法创建文件夹：X"_s,
      u"無法建立資料夾：X"_s}},
    {"getCustomerServiceConfigFailed", {u"E"_s},
     {u"Failed to get customer service configuration: E"_s,
      u"カスタマーサービス設定の取得に失敗しました: E"_s,
      u"고객 서비스 구성을 가져오지 못했습니다: E"_s,
      u"Не удалось получить конфигурацию службы поддержки: E"_s,
      u"Không thể lấy cấu hình dịch vụ khách hàng: E"_s,
      u"获取客服配置失败: E"_s,
      u"獲取客服配置失敗: E"_s}},
    {"hoursAgo", {u"7"_s},
     {u"7 hours ago"_s,
      u"7 時間前"_s,
      u"7시간 전"_s,
      u"7 часов назад"_s,
      u"7 giờ trước"_s,
      u"7 小时前"_s,
      u"7 小時前"_s}},
    {"initCrispChatFailed", {u"E"_s},
     {u"Failed to initialize Crisp Chat: E"_s,
      u"Crisp Chatの初期化に失敗しました: E"_s,
      u"Crisp Chat 초기화 실패: E"_s,
      u"Не удалось инициализировать Crisp Chat: E"_s,
      u"Không thể khởi tạo Crisp Chat: E"_s,
      u"初始化 Crisp Chat 失败: E"_s,
      u"初始化 Crisp Chat 失敗: E"_s}},
    {"minutesAgo", {u"7"_s},
     {u"7 minutes ago"_s,
      u"7 分前"_s,
      u"7분 전"_s,
      u"7 минут назад"_s,
      u"7 phút trước"_s,
      u"7 分钟前"_s,
      u"7 分鐘前"_s}},
    {"monthsAgo", {u"7"_s},
     {u"7 months ago"_s,
      u"7 ヶ月前"_s,
      u"7개월 전"_s,
      u"7 месяцев назад"_s,
      u"7 tháng trước"_s,
      u"7 个月前"_s,
      u"7 個月前"_s}},
    {"nullTip", {u"X"_s},
     {u"No X at the moment"_s,
      u"現在Xはありません"_s,
      u"현재 X이(가) 없습니다"_s,
      u"Сейчас X нет"_s,
      u"Chưa có X"_s,
      u"暂无X"_s,
      u"暫無X"_s}},
    {"numberTip", {u"X"_s},
     {u"X must be a number"_s,
      u"Xは数字でなければなりません"_s,
      u"X은(는) 숫자여야 합니다"_s,
      u"X должно быть числом"_s,
      u"X phải là số"_s,
      u"X必须为数字"_s,
      u"X必須為數字"_s}},
    {"pleaseWaitSeconds", {u"7"_s},
     {u"Please wait 7 seconds before refreshing"_s,
      u"7秒待ってから更新してください"_s,
      u"7초 후에 다시 새로고침하세요"_s,
      u"Пожалуйста, подождите 7 секунд перед обновлением"_s,
      u"Vui lòng đợi 7 giây trước khi làm mới"_s,
      u"请稍候 7 秒后再刷新"_s,
      u"請稍候 7 秒後再刷新"_s}},
    {"portTip", {u"X"_s},
     {u"X must be between 1024 and 49151"_s,
      u"X は 1024 から 49151 の間でなければなりません"_s,
      u"X은(는) 1024에서 49151 사이여야 합니다"_s,
      u"X должен быть числом от 1024 до 49151"_s,
      u"X phải từ 1024 đến 49151"_s,
      u"X 必须在 1024 到 49151 之间"_s,
      u"X 必須在 1024 到 49151 之間"_s}},
    {"refreshFailed", {u"E"_s},
     {u"Refresh failed: E"_s,
      u"更新失敗: E"_s,
      u"새로고침 실패: E"_s,
      u"Обновление не удалось: E"_s,
      u"Làm mới thất bại: E"_s,
      u"刷新失败: E"_s,
      u"刷新失敗: E"_s}},
    {"remainingDaysPrefix", {u"30"_s},
     {u"Remaining 30 days,renew now"_s,
      u"残り30日、今すぐ更新"_s,
      u"남은 30일, 지금 갱신"_s,
      u"Ещё 30 дней"_s,
      u"Còn 30 ngày, gia hạn ngay"_s,
      u"剩余30天,立即续费"_s,
      u"剩餘30天,立即續費"_s}},
    {"requestFailedRetries", {u"3"_s},
     {u"Request failed, retried 3 times"_s,
      u"リクエスト失敗、3回再試行しました"_s,
      u"요청 실패, 3회 재시도했습니다"_s,
      u"Запрос не выполнен, повторено 3 раз"_s,
      u"Yêu cầu thất bại, đã thử lại 3 lần"_s,
      u"请求失败，已重试3次"_s,
      u"請求失敗，已重試3次"_s}},
    {"retryWithCount", {u"2"_s, u"3"_s},
     {u"Retry (2/3)"_s,
      u"再試行 (2/3)"_s,
      u"재시도 (2/3)"_s,
      u"Повторить (2/3)"_s,
      u"Thử lại (2/3)"_s,
      u"重试 (2/3)"_s,
      u"重試 (2/3)"_s}},
    {"scriptTimedOut", {u"10"_s},
     {u"The script did not finish within 10 seconds and was stopped"_s,
      u"スクリプトが10秒以内に終了しなかったため停止しました"_s,
      u"스크립트가 10초 안에 끝나지 않아 중지되었습니다"_s,
      u"Скрипт не завершился за 10 секунд и был остановлен"_s,
      u"Script không kết thúc trong vòng 10 giây và đã bị dừng"_s,
      u"脚本未在10秒内完成，已停止"_s,
      u"腳本未在10秒內完成，已停止"_s}},
    {"selectedCountTitle", {u"7"_s},
     {u"7 items have been selected"_s,
      u"7 項目が選択されています"_s,
      u"7개 항목 선택됨"_s,
      u"Выбрано 7 элементов"_s,
      u"Đã chọn 7 mục"_s,
      u"已选择 7 项"_s,
      u"已選擇 7 項"_s}},
    {"trafficResetDate", {u"30"_s},
     {u"Traffic will reset in 30 days"_s,
      u"トラフィックは30日後にリセットされます"_s,
      u"사용된 트래픽이 30일 후에 재설정됩니다"_s,
      u"Трафик сбросится через 30 дней"_s,
      u"Lưu lượng đã sử dụng sẽ được đặt lại sau 30 ngày"_s,
      u"已用流量将在30日后重置"_s,
      u"已用流量將在30日後重置"_s}},
    {"updateApiNoDownloadLink", {u"macOS (Intel)"_s},
     {u"Update API did not provide download link for macOS (Intel) platform"_s,
      u"更新APIがmacOS (Intel)プラットフォームのダウンロードリンクを提供していません"_s,
      u"업데이트 API가 macOS (Intel) 플랫폼의 다운로드 링크를 제공하지 않습니다"_s,
      u"API обновления не предоставил ссылку для загрузки для платформы macOS (Intel)"_s,
      u"API cập nhật không cung cấp liên kết tải xuống cho nền tảng macOS (Intel)"_s,
      u"更新接口未提供macOS (Intel)平台的下载链接"_s,
      u"更新接口未提供macOS (Intel)平台的下載鏈接"_s}},
    {"urlTip", {u"X"_s},
     {u"X must be a url"_s,
      u"XはURLである必要があります"_s,
      u"X은(는) URL이어야 합니다"_s,
      u"X должен быть URL"_s,
      u"X phải là URL"_s,
      u"X必须为URL"_s,
      u"X必須為URL"_s}},
    {"yearsAgo", {u"7"_s},
     {u"7 years ago"_s,
      u"7 年前"_s,
      u"7년 전"_s,
      u"7 лет назад"_s,
      u"7 năm trước"_s,
      u"7 年前"_s,
      u"7 年前"_s}},
};

// Switches the active locale, which localizedText and the getters read without being told a
// language. That state outlives the test that set it, and GettersFillTheirTemplates ends with "de"
// active, so each test loads the locale it needs before its first lookup.
void loadLocale(const char* name)
{
    // The result of parseLocale is dereferenced without a check, so callers may pass only names
    // that it can parse.
    loadLocalizedMessages(*parseLocale(QString::fromLatin1(name)));
}

}  // namespace

// Loads one language at a time and looks up each row directly with localizedText, not through the
// getters. That covers templates for which the next test has no getter case, such as the clearData
// ones.
TEST(Templates, EveryTemplateInEveryLanguage)
{
    // Pins the number of rows, so a row lost in an edit or merge fails here instead of quietly
    // shrinking the coverage. Whoever adds a template raises the number with it.
    ASSERT_EQ(std::size(kTemplates), 33u);
    for (size_t language = 0; language < std::size(kLanguages); ++language) {
        // Loading belongs in the outer loop: the 7 loads then serve 7 * 33 = 231 comparisons, and
        // the active table always matches the index used for expected below.
        loadLocale(kLanguages[language]);
        // The default text "fallback" occurs in none of the expected texts, so a key missing from
        // a language's table fails instead of passing by way of the default. EXPECT lets one run
        // report each wrong text, with its language and key.
        for (const TemplateCase& c : kTemplates)
            EXPECT_EQ(localizedText(u"fallback"_s, QString::fromLatin1(c.key), c.args), c.expected[language])
                << kLanguages[language] << " " << c.key;
    }
}

// The getters pass their arguments in slot order, and the fixed ones (the
// maximum 3 of retryWithCount, the 3 retries) themselves; without a table
// they give the English template's text.
TEST(Templates, GettersFillTheirTemplates)
{
    // This one object is used under each locale loaded below, so its getters have to look up the
    // active locale when they are called, not when the object is made.
    const LocalizedMessages m;
    // Pairs a getter call with the key and arguments of the direct lookup that must give the same
    // text.
    struct GetterCase {
        // Wrapping the call hides that some getters take text, some take integers and one takes
        // nothing. The lambdas capture m by reference, so the cases must not outlive it.
        std::function<QString()> getter;
        const char* key;
        QStringList args;
    };
    // The integers cover a negative number, zero, one and 3000000000. The last is above
    // 2147483647, the largest 32-bit signed value, so a getter that narrowed its argument to 32
    // bits would print a different number. The args column holds the plain decimal text expected
    // from the conversion, without digit grouping.
    const GetterCase cases[] = {
        {[&] { return m.emptyTip(u"L"_s); }, "emptyTip", {u"L"_s}},
        {[&] { return m.numberTip(u"L"_s); }, "numberTip", {u"L"_s}},
        {[&] { return m.urlTip(u"L"_s); }, "urlTip", {u"L"_s}},
        {[&] { return m.portTip(u"L"_s); }, "portTip", {u"L"_s}},
        {[&] { return m.nullTip(u"N"_s); }, "nullTip", {u"N"_s}},
        {[&] { return m.existsTip(u"N"_s); }, "existsTip", {u"N"_s}},
        {[&] { return m.deleteTip(u"N"_s); }, "deleteTip", {u"N"_s}},
        {[&] { return m.deleteMultipTip(u"N"_s); }, "deleteMultipTip", {u"N"_s}},
        {[&] { return m.details(u"N"_s); }, "details", {u"N"_s}},
        {[&] { return m.remainingDaysPrefix(u"12"_s); }, "remainingDaysPrefix", {u"12"_s}},
        {[&] { return m.trafficResetDate(u"12"_s); }, "trafficResetDate", {u"12"_s}},
        {[&] { return m.minutesAgo(-4); }, "minutesAgo", {u"-4"_s}},
        {[&] { return m.hoursAgo(0); }, "hoursAgo", {u"0"_s}},
        {[&] { return m.daysAgo(1); }, "daysAgo", {u"1"_s}},
        {[&] { return m.monthsAgo(11); }, "monthsAgo", {u"11"_s}},
        {[&] { return m.yearsAgo(3000000000); }, "yearsAgo", {u"3000000000"_s}},
        {[&] { return m.retryWithCount(2); }, "retryWithCount", {u"2"_s, u"3"_s}},
        {[&] { return m.requestFailedRetries(); }, "requestFailedRetries", {u"3"_s}},
        {[&] { return m.updateApiNoDownloadLink(u"macOS (Intel)"_s); }, "updateApiNoDownloadLink",
         {u"macOS (Intel)"_s}},
        {[&] { return m.refreshFailed(u"E"_s); }, "refreshFailed", {u"E"_s}},
        {[&] { return m.pleaseWaitSeconds(9); }, "pleaseWaitSeconds", {u"9"_s}},
    };
    for (const GetterCase& c : cases) {
        loadLocale("en");
        // Has to run while "en" is active. The filled English text becomes the default for the
        // lookups below: for emptyTip it is "L cannot be empty". Under "ja" the table's own text
        // wins over it; under "de" it is what the getter has to match.
        const QString english = localizedText({}, QString::fromLatin1(c.key), c.args);
        // "de" is not in kLanguages and stands for a locale that has no table. The other three
        // check that the getter follows the loaded table and does not simply return English.
        for (const char* language : {"en", "ja", "zh_TW", "de"}) {
            loadLocale(language);
            EXPECT_EQ(c.getter(), localizedText(english, QString::fromLatin1(c.key), c.args))
                << language << " " << c.key;
        }
    }
    // In the loop both sides come from lookups, so here the results are compared with literal
    // texts for the two getters that supply a 3 by themselves. Loading "de" again keeps these
    // checks independent of which language the loop ended with.
    loadLocale("de");
    EXPECT_EQ(m.retryWithCount(2), u"Retry (2/3)"_s);
    EXPECT_EQ(m.requestFailedRetries(), u"Request failed, retried 3 times"_s);
}

// An argument may itself contain something that looks like a slot. Substitution therefore has to
// be a single pass over the template that never rescans inserted text.
TEST(Templates, ArgumentsAreInsertedUnchanged)
{
    const LocalizedMessages m;
    loadLocale("en");
    EXPECT_EQ(m.emptyTip(u"{0}"_s), u"{0} cannot be empty"_s);
    // The argument keeps its own spaces. Together with those of the template, this gives two
    // spaces on each side of {1}, so trimming or collapsing would fail here.
    EXPECT_EQ(m.existsTip(u" {1} "_s), u"Current  {1}  already exists"_s);
    // Catches filling the slots one after the other. Replacing {0} first would give "Retry
    // ({1}/{1})", and replacing {1} after that would give "Retry ({0}/{0})". Only a single pass
    // yields the swapped markers.
    EXPECT_EQ(localizedText({}, u"retryWithCount"_s, {u"{1}"_s, u"{0}"_s}), u"Retry ({1}/{0})"_s);
    loadLocale("zh_CN");
    // The same rule in another table, where the argument follows the Chinese text without a space
    // and carries two markers in a row.
    EXPECT_EQ(m.nullTip(u"{0}{0}"_s), u"暂无{0}{0}"_s);
}
