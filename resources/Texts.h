#pragma once
// The program's interface texts outside the dialog templates and the menu,
// in one table, so that a text is changed in one place and the person sees
// the same words wherever it appears. Each is a C string: most go to the
// toolkit as they are, and the rest are joined to a std::string, which a
// string_view cannot be in C++20. A text ending or starting in a space or a
// line break is joined to what the program fills in there.

namespace resources::text {

// The product's name, in window titles, message boxes and what the program
// prints, and what the desktop's menus say it is.
inline constexpr const char* kProductName = "Tarnel浏览器";
inline constexpr const char* kProductComment = "网页浏览器";

// The buttons of the toolkit's dialogs: message boxes, choosers, the login
// and settings dialogs, the downloads window and the update dialog's button
// once its worker is done.
inline constexpr const char* kOk = "确定";
inline constexpr const char* kCancel = "取消";

// The main menu's group of the page's encoding: the submenu and its first
// item, the engine's own choice (the others are the encodings' names).
inline constexpr const char* kCharsetMenu = "编码";
inline constexpr const char* kCharsetAuto = "自动";
// The same group: the page's Chinese between simplified and traditional
// (with the dictionaries missing, the item says so and is disabled).
inline constexpr const char* kChineseConvert = "简繁转换";
inline constexpr const char* kChineseConvertMissing = "简繁转换（缺少 OpenCC 词典）";
// The page's address as a QR code to scan with a phone (also on the page's
// menu), and the code read out of a picture on the page's menu: its dialog
// offers to open what it found or to copy it, or says there was none.
inline constexpr const char* kPageQrCode = "本页二维码";
inline constexpr const char* kPageQrCodeHint = "用手机扫描二维码，打开本页：";
inline constexpr const char* kPageQrCodeTooLong = "本页网址太长，无法生成二维码。";
inline constexpr const char* kReadQrCode = "识别图中二维码";
inline constexpr const char* kQrCodeFound = "二维码内容：";
inline constexpr const char* kQrCodeNone = "图中没有找到二维码。";
inline constexpr const char* kQrCodeOpen = "打开网址";
inline constexpr const char* kQrCodeCopy = "复制文字";

// Message boxes. The data folder's message has the folder between its two
// parts. The last two are what a page's script raises through
// window.external.
inline constexpr const char* kCannotPrintPage = "无法打印此网页。";
inline constexpr const char* kCannotSavePage = "无法保存此网页。";
inline constexpr const char* kDataFolderUnwritable = "无法写入数据文件夹 ";
inline constexpr const char* kDataNotKept = "\n本次运行中的设置、书签和输入记录不会被保存。";
inline constexpr const char* kExternalNextPage = "!!!";
inline constexpr const char* kExternalLastPage = "222";

// A file of the browser that could not be written: what could not be done,
// then the reason, then the file on a line of its own. A bookmark that
// could not be saved stays in the list and is saved with the next one.
inline constexpr const char* kCannotSaveBookmark = "无法保存书签：";
inline constexpr const char* kBookmarkKeptForRetry =
    "\n本次运行中它仍在书签管理器里，下次添加书签时会再次保存。";
inline constexpr const char* kCannotShowHistory = "无法显示历史记录：";
inline constexpr const char* kCannotShowBookmarks = "无法显示书签管理器：";
inline constexpr const char* kReasonNoPermission = "没有写入权限，或文件是只读的。";
inline constexpr const char* kReasonIsFolder = "同名的是一个文件夹，而不是文件。";
inline constexpr const char* kReasonFolderMissing = "数据文件夹不存在，可能已被删除或移走。";
inline constexpr const char* kReasonDiskFull = "磁盘空间不足。";
inline constexpr const char* kReasonTooLarge = "文件超过了允许的大小。";
inline constexpr const char* kReasonReadOnlyDisk = "磁盘是只读的。";
inline constexpr const char* kReasonKeptChanging = "文件一直在被其他程序修改。";
inline constexpr const char* kReasonNotAFile = "同名的不是普通文件。";
inline constexpr const char* kReasonOther = "读写文件时出错（";
inline constexpr const char* kReasonOtherEnd = "）。";

// Page titles: a tab's and the frame's for the blank page, a record's whose
// page had none, and the generated history and bookmark pages' (also their
// heading).
inline constexpr const char* kBlankPage = "空白页";
inline constexpr const char* kUntitled = "无标题";
inline constexpr const char* kHistoryPageTitle = "历史记录";
inline constexpr const char* kBookmarkPageTitle = "书签管理器";

// The page that shows another page's source (Ctrl+U): its title, the page's
// address after it, and the line that ends a source too long to show whole.
inline constexpr const char* kSourcePageTitle = "网页源代码 - ";
inline constexpr const char* kSourceCut = "……（网页源代码过长，以下未显示）";

// The item the engine's menu gets on a link.
inline constexpr const char* kOpenLinkInNewTab = "在新标签页中打开链接";

// The menu of an entry of the bookmark manager and of the history page, in
// place of the engine's, and what a change of the records may answer.
inline constexpr const char* kRecordOpen = "打开";
inline constexpr const char* kRecordOpenInNewTab = "在新标签页中打开";
inline constexpr const char* kBookmarkRename = "重命名";
inline constexpr const char* kBookmarkRemove = "删除";
inline constexpr const char* kHistoryRemove = "删除此记录";
inline constexpr const char* kBookmarkNeedsName = "书签的名称不能为空。";
// After kCannotSaveBookmark's message, for a renamed, removed or imported
// bookmark that the file did not take.
inline constexpr const char* kBookmarkChangeKeptForRetry =
    "\n本次运行中书签管理器显示更改后的书签，下次更改书签时会再次保存。";
// The history search page of the browser's own: its title (also its
// heading), its button, and the line before the number of records found.
inline constexpr const char* kHistorySearchTitle = "搜索历史记录";
inline constexpr const char* kHistorySearchButton = "搜索";
inline constexpr const char* kHistorySearchFound = "找到的记录：";
inline constexpr const char* kHistoryNotRemoved = "无法删除此记录：历史记录正被另一个程序使用。";

// Moving in from other browsers: the question's title, line, history box
// and button; the profiles as it lists them; and what the import answers
// (the numbers go between the parts).
inline constexpr const char* kImportTitle = "导入书签和历史记录";
inline constexpr const char* kImportChoose = "从以下浏览器导入书签：";
inline constexpr const char* kImportHistoryToo = "同时导入历史记录";
inline constexpr const char* kImportButton = "导入";
inline constexpr const char* kImportNothingFound = "没有找到其他浏览器的书签或历史记录。";
inline constexpr const char* kImportDoneBookmarks = "已导入书签 ";
inline constexpr const char* kImportDoneVisits = " 个、历史记录 ";
inline constexpr const char* kImportDoneEnd = " 条。";
inline constexpr const char* kImportUnreadable = "\n无法读取：";
// The bookmark file's import and export: the choosers' titles and file
// type, and their answers (the import's after the number of bookmarks).
inline constexpr const char* kImportFileTitle = "导入书签文件";
inline constexpr const char* kImportFileUnreadable = "无法读取此书签文件。";
inline constexpr const char* kImportFileDoneEnd = " 个。";
inline constexpr const char* kExportTitle = "导出书签";
inline constexpr const char* kBookmarkFileType = "书签文件 (HTML)";
inline constexpr const char* kExportFailed = "无法导出书签：文件无法写入。";
inline constexpr const char* kBrowserChromium = "Chromium";
inline constexpr const char* kBrowserChrome = "Google Chrome";
inline constexpr const char* kBrowserFirefox = "Firefox";
inline constexpr const char* kBrowserGnomeWeb = "GNOME Web（仅历史记录）";

// The tips of the address box's mark: how the page shown came.
inline constexpr const char* kSecureConnection = "与此网站的连接是安全的";
inline constexpr const char* kPlainConnection = "与此网站的连接不安全";
inline constexpr const char* kCertificatePassed = "此网站的安全证书有问题，您已选择继续访问";

// File choosers: their buttons, the frame's chooser of a file to open, the
// chooser saving a page (the name it offers when the page has no title, and
// its two formats) and the one saving a download.
inline constexpr const char* kOpen = "打开";
inline constexpr const char* kSave = "保存";
inline constexpr const char* kOpenFileTitle = "打开";
inline constexpr const char* kSavePageTitle = "保存网页";
inline constexpr const char* kSavedPageName = "网页";
inline constexpr const char* kSaveAsMhtml = "网页，单个文件 (*.mhtml)";
inline constexpr const char* kSaveAsHtml = "网页，仅 HTML (*.html)";
inline constexpr const char* kSaveFileTitle = "保存文件";

// The downloads window: its title, a row's button, and a row's state once
// the download has ended (a finished one with its size after it).
inline constexpr const char* kDownloadsTitle = "下载";
inline constexpr const char* kOpenFolder = "打开文件夹";
inline constexpr const char* kDownloadFinished = "已完成，";
inline constexpr const char* kDownloadFailed = "下载失败";
inline constexpr const char* kDownloadCancelled = "已取消";

// The login dialog. Its text names the host, after kLoginProxy when a proxy
// asks, then the site's realm between kLoginRealmOpen and kLoginRealmClose
// when it gave one, and kLoginRetry when the last answer was refused.
inline constexpr const char* kLoginTitle = "需要登录";
inline constexpr const char* kLogin = "登录";
inline constexpr const char* kLoginProxy = "代理服务器 ";
inline constexpr const char* kLoginAsks = " 要求输入用户名和密码。";
inline constexpr const char* kLoginRealmOpen = "\n该网站说：“";
inline constexpr const char* kLoginRealmClose = "”";
inline constexpr const char* kLoginRetry = "\n用户名或密码不正确，请重新输入。";
inline constexpr const char* kLoginUser = "用户名：";
inline constexpr const char* kLoginPassword = "密码：";

// The settings dialog: its title, the three switches, and the cookie list
// with its choices in the order of the cookie policies.
inline constexpr const char* kSettingsTitle = "设置";
inline constexpr const char* kEnableJavaScript = "启用 JavaScript";
inline constexpr const char* kShowImages = "显示网页中的图片";
inline constexpr const char* kAllowPopUps = "允许网页弹出窗口";
inline constexpr const char* kBlockAdsAndTrackers = "拦截广告和跟踪器";
// The main menu's protection group, and the caption row of a private window.
inline constexpr const char* kNewPrivateWindow = "新建隐私窗口(Ctrl+Shift+N)";
inline constexpr const char* kBlockOnThisSite = "拦截本站的广告和跟踪器";
inline constexpr const char* kPrivateCaption = "隐私浏览";
inline constexpr const char* kCannotOpenPrivateWindow = "无法打开隐私窗口。";
inline constexpr const char* kCookiesLabel = "Cookie：";
inline constexpr const char* kAcceptAllCookies = "接受所有 Cookie";
inline constexpr const char* kBlockThirdPartyCookies = "阻止第三方 Cookie";
inline constexpr const char* kBlockAllCookies = "阻止所有 Cookie";
// Its pages, and the rows of "常规": the home page, where downloads go, and
// the answers when a value cannot be stored. What a start opens is on "高级",
// with the sleeping tabs.
inline constexpr const char* kGeneralPage = "常规";
inline constexpr const char* kAdvancedPage = "高级";
inline constexpr const char* kHomePageLabel = "主页：";
inline constexpr const char* kDownloadFolderLabel = "下载文件夹：";
inline constexpr const char* kDesktopDownloads = "系统的下载文件夹";
inline constexpr const char* kBrowseFolder = "浏览…";
inline constexpr const char* kChooseDownloadFolder = "选择下载文件夹";
inline constexpr const char* kAskDownloadFolder = "每次下载前询问保存位置";
inline constexpr const char* kDefaultZoomLabel = "默认缩放：";
inline constexpr const char* kHomePageInvalid = "主页必须是以 http:// 或 https:// 开头的网址。";
inline constexpr const char* kDownloadFolderInvalid = "下载文件夹不存在或无法写入：";
inline constexpr const char* kSettingsNotSaved = "无法保存设置。";
// The page "网站设置": the answers kept for sites, the saved logins (site and
// user name only), and the switch that never offers saving a login.
inline constexpr const char* kSitesPage = "网站设置";
inline constexpr const char* kSitePermissionsLabel = "网站的权限：";
inline constexpr const char* kColumnSite = "网站";
inline constexpr const char* kColumnPermission = "权限";
inline constexpr const char* kColumnAnswer = "设置";
inline constexpr const char* kColumnUser = "用户名";
inline constexpr const char* kRemove = "删除";
inline constexpr const char* kSavedLoginsLabel = "保存的密码：";
inline constexpr const char* kSavedLoginsReading = "正在读取保存的密码…";
inline constexpr const char* kNoSecretService = "没有可用的密码存储服务，无法保存或显示密码。";
inline constexpr const char* kNeverOfferLogins = "从不提示保存密码";

// The update dialog's information line, step by step.
inline constexpr const char* kUpdateCheckFailed = "检测更新失败！";
inline constexpr const char* kUpToDate = "当前已经是最新版本！";
inline constexpr const char* kNewerVersionFound = "服务器有最新版本更新包！";
inline constexpr const char* kUpdating = "正在更新......";
inline constexpr const char* kUpdateDownloadFailed = "下载更新包失败！";
// Why no update is fetched or started: no update key, or one that cannot be
// read; a newer version exists, but the package manager updates this copy,
// or it runs as the superuser, or its folder cannot be written.
inline constexpr const char* kUpdateNoKey = "没有设置升级公钥，不能升级！";
inline constexpr const char* kUpdateBadKey = "升级公钥无效，不能升级！";
inline constexpr const char* kUpdateUsePackageManager = "请用系统的软件包管理器升级！";
inline constexpr const char* kUpdateNotAsRoot = "不能以root身份升级！";
inline constexpr const char* kUpdateFolderReadOnly = "程序文件夹不可写，不能升级！";

// The command line: the help and the refusal of an unknown option, in
// Chinese when the locale is and in English otherwise, and what a start
// that fails prints after the program's name (in both languages at once,
// whatever the locale).
inline constexpr const char* kUsageChinese =
    "用法: tarnel [选项] [网址或文件...]\n"
    "  --help                 显示本帮助\n"
    "  --version              显示版本\n"
    "  --make-default         设为默认浏览器\n"
    "  --check-update         检测升级并显示结果 (不下载, 不安装)\n"
    "  --private              打开隐私窗口 (不留下浏览记录)\n"
    "  --desktop-entry 路径   打印装在该路径的程序的桌面项 (安装时使用)\n"
    "浏览器运行时再次启动, 网址会在已打开的浏览器中以新网页打开.\n";
inline constexpr const char* kUsageEnglish =
    "Usage: tarnel [option] [address or file...]\n"
    "  --help                 show this help\n"
    "  --version              show the version\n"
    "  --make-default         make this the desktop's default browser\n"
    "  --check-update         check for a newer version and say what was found\n"
    "                         (downloads and installs nothing)\n"
    "  --private              open a private window (it keeps no trace)\n"
    "  --desktop-entry PATH   print the desktop entry of the program installed at PATH\n"
    "                         (used by the installation)\n"
    "An address given while the browser runs opens as a new page of that browser.\n";
inline constexpr const char* kUnknownOptionChinese = "未知选项";
inline constexpr const char* kUnknownOptionEnglish = "unknown option";
inline constexpr const char* kDesktopEntryNeedsPath =
    "--desktop-entry needs the program's absolute path";
inline constexpr const char* kCannotSetDefault =
    "无法设为默认浏览器 (the associations could not be written).";
inline constexpr const char* kRunningBrowserSilent =
    "正在运行的浏览器没有响应 (the running browser did not take the addresses).";
// When the running browser took only the first of the addresses handed over:
// "正在运行的浏览器只打开了前 100 个网址, 共 250 个 (...)".
inline constexpr const char* kRunningBrowserTookFirst = "正在运行的浏览器只打开了前 ";
inline constexpr const char* kRunningBrowserTookOf = " 个网址, 共 ";
inline constexpr const char* kRunningBrowserTookEnd =
    " 个 (the running browser took only the first addresses).";
inline constexpr const char* kNoDisplay = "无法打开显示 (no display could be opened).";
// A start on a profile that another browser holds and that cannot be
// reached: the folder whose lock it holds follows the first text, then the
// machine it runs on when that is another one, then its process. It is a
// message box when there is a display, and printed with the English line.
inline constexpr const char* kProfileInUse =
    "另一个 Tarnel浏览器正在使用这个用户资料，但无法把网址交给它，所以不能再启动一个。\n"
    "请先关闭正在运行的浏览器。\n资料文件夹：";
inline constexpr const char* kProfileInUseOnHost = "\n它运行在另一台计算机上：";
inline constexpr const char* kProfileInUseProcess = "\n进程号：";
inline constexpr const char* kProfileInUseEnglish =
    "(another browser uses this profile and cannot be reached).";

// The pages shown in place of one that could not be loaded: for each kind of
// failure a heading and an explanation, and the link that loads the address
// again.
inline constexpr const char* kCannotConnect = "无法连接到网站";
inline constexpr const char* kCannotConnectWhy =
    "服务器拒绝了连接，或者现在无法访问。请检查网址是否正确，稍后再试。";
inline constexpr const char* kHostNotFound = "找不到服务器";
inline constexpr const char* kHostNotFoundWhy =
    "无法找到这个网站的服务器。请检查网址的拼写和网络连接。";
inline constexpr const char* kTimedOut = "连接超时";
inline constexpr const char* kTimedOutWhy = "服务器长时间没有响应。网站可能暂时繁忙，请稍后再试。";
inline constexpr const char* kTooManyRedirects = "重定向次数过多";
inline constexpr const char* kTooManyRedirectsWhy =
    "这个网页不断地把浏览器转到别处，无法打开。清除该网站的 Cookie 也许有帮助。";
inline constexpr const char* kCannotShow = "无法显示此内容";
inline constexpr const char* kCannotShowWhy = "浏览器无法显示这个地址的内容。";
inline constexpr const char* kFileNotFound = "找不到文件";
inline constexpr const char* kFileNotFoundWhy = "这个文件不存在，可能已被移动或删除。";
inline constexpr const char* kPortBlocked = "此端口不能访问";
inline constexpr const char* kPortBlockedWhy =
    "这个地址的端口属于邮件、文件传输等其他服务，不是网页。为了安全，浏览器不访问它。";
inline constexpr const char* kLoadFailed = "无法打开此网页";
inline constexpr const char* kLoadFailedWhy = "加载网页时出错。请稍后再试。";
inline constexpr const char* kReload = "重新加载";

// The warning shown in place of a page whose certificate did not pass: its
// title and heading, the line before the list of problems (after the host),
// each problem, what it may mean, and the link that goes on (around the
// host).
inline constexpr const char* kCertificateTitle = "安全证书有问题";
inline constexpr const char* kCertificateHeading = "此网站的安全证书有问题";
inline constexpr const char* kCertificateUntrusted = " 出示的安全证书不可信：";
inline constexpr const char* kCertUnknownCa = "证书不是由受信任的机构颁发的。";
inline constexpr const char* kCertBadIdentity = "证书上的名称与网站的地址不符。";
inline constexpr const char* kCertNotActivated = "证书尚未生效。";
inline constexpr const char* kCertExpired = "证书已过期。";
inline constexpr const char* kCertRevoked = "证书已被吊销。";
inline constexpr const char* kCertInsecure = "证书使用的加密算法不安全。";
inline constexpr const char* kCertGenericError = "证书有无法识别的错误。";
inline constexpr const char* kCertNotVerified = "证书无法验证。";
inline constexpr const char* kCertificateRisk =
    "这可能表示有人试图冒充该网站，窃取您发送的信息（例如密码或银行卡号）。建议您不要继续。";
inline constexpr const char* kProceedBefore = "继续前往 ";
inline constexpr const char* kProceedAfter = "（不安全）";

// Sizes and speeds of downloads, and the name of one whose offered name
// left nothing.
inline constexpr const char* kBytes = " 字节";
inline constexpr const char* kPerSecond = "/秒";
inline constexpr const char* kSpeedSeparator = "，";
inline constexpr const char* kDownloadFallbackName = "下载";
// The downloads window while it lists none, and the buttons of a download
// that ended.
inline constexpr const char* kNoDownloads = "没有下载记录。";
inline constexpr const char* kRetryDownload = "重试";
inline constexpr const char* kRemoveFromList = "从列表中删除";
// The save chooser's title when the download folder chosen in the settings
// is gone or cannot be written.
inline constexpr const char* kDownloadFolderUnusable = "下载文件夹不存在或无法写入，请选择保存位置";

// The bar of a site's request: the site, a blank, and what it wants; then
// the answers. Closing the bar denies the request for the page as it is.
inline constexpr const char* kAskLocation = "想要知道您的位置";
inline constexpr const char* kAskNotifications = "想要向您显示通知";
inline constexpr const char* kAskCamera = "想要使用您的摄像头";
inline constexpr const char* kAskMicrophone = "想要使用您的麦克风";
inline constexpr const char* kAskCameraAndMicrophone = "想要使用您的摄像头和麦克风";
inline constexpr const char* kAskScreen = "想要共享您的屏幕";
inline constexpr const char* kAskClipboard = "想要读取您的剪贴板";
inline constexpr const char* kAskDeviceInfo = "想要查看您的摄像头和麦克风列表";
inline constexpr const char* kAskStorageAccess = "想要使用它在其他网站上保存的 Cookie 和数据";
inline constexpr const char* kAskPointerLock = "想要隐藏并锁定您的鼠标指针";
inline constexpr const char* kAskMediaKeys = "想要播放受保护的内容";

// The site panel: the connection of a local page or one of the browser's
// own, the certificate's lines, each kind of permission and each answer, and
// what the engine keeps of the site.
inline constexpr const char* kLocalPage = "这是本机文件或浏览器自己的页面";
inline constexpr const char* kCertSubject = "颁发给：";
inline constexpr const char* kCertIssuer = "颁发者：";
inline constexpr const char* kCertValid = "有效期：";
inline constexpr const char* kCertValidTo = " 至 ";
inline constexpr const char* kKindLocation = "位置信息";
inline constexpr const char* kKindNotifications = "通知";
inline constexpr const char* kKindCamera = "摄像头";
inline constexpr const char* kKindMicrophone = "麦克风";
inline constexpr const char* kKindScreen = "共享屏幕";
inline constexpr const char* kKindClipboard = "读取剪贴板";
inline constexpr const char* kKindDeviceInfo = "摄像头和麦克风列表";
inline constexpr const char* kKindStorageAccess = "在其他网站上保存的数据";
inline constexpr const char* kKindPointerLock = "锁定鼠标指针";
inline constexpr const char* kKindMediaKeys = "受保护的内容";
inline constexpr const char* kAnswerAsk = "询问";
inline constexpr const char* kAnswerAllow = "允许";
inline constexpr const char* kAnswerDeny = "拒绝";
inline constexpr const char* kSiteDataCounting = "正在统计此网站保存的数据…";
inline constexpr const char* kSiteCookies = "Cookie：";
inline constexpr const char* kSiteCookiesUnit = " 个";
inline constexpr const char* kSiteOtherData = "，另有其他网站数据";
inline constexpr const char* kSiteNoData = "此网站没有保存数据";
inline constexpr const char* kSiteDataNotCleared = "未能清除此网站的数据";
// The site panel's row of content blocking: whether it blocks on the site,
// or that the switch in "设置" is off, and the button that makes or lifts the
// site's exception.
inline constexpr const char* kSiteBlocked = "已拦截本站的广告和跟踪器";
inline constexpr const char* kSiteNotBlocked = "未拦截本站的广告和跟踪器";
inline constexpr const char* kSiteBlockingOff = "已在设置中关闭广告拦截";
inline constexpr const char* kSiteStopBlocking = "不拦截";
inline constexpr const char* kSiteStartBlocking = "拦截";

// The bar over the pages brought back after a run that did not end by
// closing the window, and its two buttons.
inline constexpr const char* kRestoredNotice = "上次浏览器未正常关闭，已恢复网页。";
inline constexpr const char* kKeepRestored = "保留";
inline constexpr const char* kDiscardRestored = "丢弃";

// The question before the window closes while downloads run, around their
// number.
inline constexpr const char* kDownloadsRunningBefore = "有 ";
inline constexpr const char* kDownloadsRunningAfter = " 个下载正在进行，仍要关闭吗？";

// The settings dialog's group of what a start opens, its two choices in
// the order of their stored values, and after how long hidden tabs sleep.
inline constexpr const char* kStartPagesLabel = "启动时打开：";
inline constexpr const char* kStartHomePage = "主页";
inline constexpr const char* kStartLastPages = "上次打开的网页";
inline constexpr const char* kSleepLabel = "后台标签页休眠：";
// In the order of the sleep choices: never, then after so many minutes.
inline constexpr const char* kSleepNever = "从不";
inline constexpr const char* kSleepAfterMinutes = " 分钟后";

}  // namespace resources::text
