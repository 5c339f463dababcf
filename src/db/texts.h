#pragma once
// Texts of the database maintenance: backup and restore.
#include <QString>

namespace texts::db {
inline const QString FileFilter =
    QStringLiteral("Microsoft Access(*.mdb)|*.mdb|All Files(*.*)|*.*");
inline const QString SaveTitle = QStringLiteral("请输入要保存的文件名");
inline const QString BackupName = QStringLiteral("远距离Velmora");
inline const QString OverwriteQuestion = QStringLiteral("存在数据库重名，是否覆盖？");
inline const QString OverwriteCaption = QStringLiteral("存盘选项");
inline const QString BackupDone = QStringLiteral("数据库备份成功!");
inline const QString BackupDoneCaption = QStringLiteral("备份数据");
inline const QString BackupFailed = QStringLiteral("警告：数据库备份失败!");
inline const QString BackupFailedCaption = QStringLiteral("存盘错误");
inline const QString NotOurDatabase =
    QStringLiteral("%1 不是本程序的数据库（文件为空或缺少数据表）。");
inline const QString BackupOntoItself =
    QStringLiteral("不能备份到正在使用的数据库文件本身，请选择其他文件名或文件夹。");
inline const QString OpenTitle = QStringLiteral("请输入要读取的文件名");
inline const QString RestoreQuestion = QStringLiteral("警告：现有数据有可能丢失，确定还原？");
inline const QString RestoreCaption = QStringLiteral("数据库还原");
inline const QString RestoreDone = QStringLiteral("成功恢复数据库,请及时备份数据库!");
inline const QString RestoreDoneCaption = QStringLiteral("系统提示");
inline const QString RestoreFailed = QStringLiteral("恢复失败，请重试!");
// A restore that trying again cannot help (the chosen file itself is unusable).
inline const QString RestoreRefused = QStringLiteral("恢复失败：所选文件不能用来还原。");
inline const QString RestoreDetail = QStringLiteral("文件：%1\n原因：%2\n当前数据库没有改动。");
inline const QString RestoreDiskFull =
    QStringLiteral("磁盘已满：数据文件夹 %1 放不下还原用的副本（约 %2 MB），请清理磁盘后再还原");
inline const QString RestoreFolderNotWritable =
    QStringLiteral("数据文件夹 %1 不能写入（只读，或没有写入权限），请让它可写后再还原");
inline const QString RestoreFolderMissing = QStringLiteral("数据文件夹 %1 不存在");
inline const QString RestoreWriteError =
    QStringLiteral("写入数据文件夹 %1 时磁盘出错（磁盘可能已损坏）");
inline const QString RestoreCannotUpgrade = QStringLiteral("无法把它升级到本程序的数据库版本");
// A database that does not open when the program starts.
inline const QString CannotOpenAtStart =
    QStringLiteral("无法打开数据库文件 %1：\n%2。\n\n可以用 Backup 文件夹中最近的自动备份替换它，"
                   "或与管理员联系。");

// Automatic backups (Backup/ in the program directory).
inline const QString AutoBackupAtLogin = QStringLiteral("今日首次登录，已自动备份数据库：%1");
inline const QString AutoBackupBeforeRestore = QStringLiteral("还原前已自动备份当前数据库：%1");
inline const QString AutoBackupBeforeCompaction = QStringLiteral("压缩前已自动备份数据库：%1");
inline const QString AutoBackupFailedStatus = QStringLiteral("自动备份数据库失败：%1");
inline const QString AutoBackupFailed =
    QStringLiteral("自动备份数据库失败：%1\n备份文件夹：%2\n\n程序照常运行。请检查磁盘空间和"
                   "文件夹权限，或用“备份数据库”手动备份。");
inline const QString AutoBackupCaption = QStringLiteral("自动备份");
inline const QString BackupBeforeRestoreFailed =
    QStringLiteral("还原前自动备份当前数据库失败：%1\n\n不备份就还原，当前数据将无法找回。"
                   "仍要还原吗？");
inline const QString CannotReadDatabase = QStringLiteral("无法读取数据库文件（%1）");
inline const QString CopyNotSound =
    QStringLiteral("备份副本校验未通过，数据库文件可能已损坏（%1）");
inline const QString BackupStopped = QStringLiteral("备份已中止");
inline const QString BackupCopying =
    QStringLiteral("正在自动备份数据库（已复制 %1 / %2 MB），请稍候…");
inline const QString BackupChecking = QStringLiteral("正在校验数据库备份，请稍候…");
inline const QString RemovedForSize =
    QStringLiteral("（备份总量超过上限 %1 MB，已删除最早的备份 %2 份）");
inline const QString OccasionLogin = QStringLiteral("每日登录");
inline const QString OccasionRestore = QStringLiteral("还原前");
inline const QString OccasionCompaction = QStringLiteral("压缩前");
// The list of kept backups on the system tab.
inline const QString BackupListTitle = QStringLiteral("自动备份");
inline const QString NewestBackup = QStringLiteral("最新备份：%1");
inline const QString NoBackupYet = QStringLiteral("最新备份：无（尚未自动备份）");
inline const QString KeptBackups = QStringLiteral("保留 %1 份（最多 %2 份）");
inline const QString RestoreChosenBackup = QStringLiteral("还原所选备份");
inline const QString RestoreChosenBackupTip =
    QStringLiteral("用所选的自动备份替换当前数据库（还原前会先自动备份当前数据库）");
} // namespace texts::db

// Why a file cannot serve as the database (db/filecheck.h).
namespace texts::db::file {
inline const QString Missing = QStringLiteral("找不到这个文件");
inline const QString Unreadable = QStringLiteral("没有读取这个文件的权限");
inline const QString ReadError = QStringLiteral("读取文件时磁盘出错（U盘或磁盘可能已拔出或损坏）");
inline const QString Locked = QStringLiteral("文件正被其他程序使用");
inline const QString Empty = QStringLiteral("文件是空的（0 字节），不是数据库");
inline const QString PlainDatabase =
    QStringLiteral("这是未加密的 SQLite 数据库，不是本程序的数据库");
inline const QString WrongKey = QStringLiteral("无法用本程序的数据库密码打开：它可能是用其他密码"
                                               "加密的数据库，也可能文件开头已损坏");
inline const QString NotADatabase = QStringLiteral("这不是数据库文件");
inline const QString Damaged = QStringLiteral("文件已损坏：完整性检查未通过，有数据页无法正确读出");
inline const QString NotOurs =
    QStringLiteral("这不是本程序的数据库：缺少本程序的数据表，或数据表的列不同");
inline const QString Newer = QStringLiteral(
    "这是较新版本的程序的数据库（数据库版本 %1，本程序只认识到版本 %2），请用新版本的程序打开");
} // namespace texts::db::file

// The card history (table CardLog): the operations and outcomes as they are stored and shown.
namespace texts::db::history {
inline const QString IssuedSingle = QStringLiteral("单张发行");
inline const QString IssuedBatch = QStringLiteral("批量发行");
inline const QString Extended = QStringLiteral("卡片延期");
inline const QString ReportedLost = QStringLiteral("卡片挂失");
inline const QString FoundAgain = QStringLiteral("卡片解挂");
inline const QString Initialised = QStringLiteral("卡片初始化");
inline const QString DuplicateRefused = QStringLiteral("重复发卡被拒");
inline const QString RecordAdded = QStringLiteral("新增档案");
inline const QString RecordEdited = QStringLiteral("档案编辑");
inline const QString RecordDeleted = QStringLiteral("档案删除");
inline const QString Restored = QStringLiteral("数据库还原");
inline const QString Saved = QStringLiteral("已保存");
inline const QString NotSaved = QStringLiteral("未保存：%1");
inline const QString NoEditing = QStringLiteral("卡片历史记录不能修改。");
inline const QString NoRemoving = QStringLiteral("卡片历史记录只能由管理员在本程序中按卡片删除。");
// The row an administrator's deletion of one card's history leaves: how many rows went, and
// the first and last of their numbers (序号).
inline const QString HistoryRemoved = QStringLiteral("删除卡片历史");
inline const QString RemovedOutcome = QStringLiteral("已删除 %1 条（序号 %2 至 %3）");
// The check of the chain of check codes: the first row (序号) where it breaks, with the row's
// time, operation and card.
inline const QString ChainChanged = QStringLiteral(
    "卡片历史第 %1 条记录已被改动（%2），或它之前的记录被删除：卡片历史在本程序之外被修改过。");
inline const QString ChainNotWritten =
    QStringLiteral("卡片历史第 %1 条记录不是本程序写入的（%2）：卡片历史在本程序之外被修改过。");
inline const QString ChainEndRemoved =
    QStringLiteral("卡片历史第 %1 条及其后的记录已被删除：卡片历史在本程序之外被修改过。");
} // namespace texts::db::history
