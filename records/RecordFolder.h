// The results folder as the record writes into it: every step is taken relative to a folder's own
// descriptor, and no step follows a link below the results folder, so that whatever someone puts
// there, nothing outside the folder is ever written. A name exists only with a whole document
// behind it. Each function says why it failed in why: the system's reason; the folder functions name
// the folder too.
#pragma once

#include <QByteArray>
#include <QString>

// An open file or folder, closed when it goes.
class TFd {
public:
    TFd() = default;
    explicit TFd(int fd) : FFd(fd) { }
    ~TFd();
    TFd(TFd&& other) noexcept : FFd(other.Release()) { }
    TFd& operator=(TFd&& other) noexcept;
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;

    int Get() const { return FFd; }
    bool IsOpen() const { return FFd >= 0; }
    int Release();

private:
    int FFd = -1;
};

// The system's words for errno's current value («No space left on device»).
QString SystemReason();

// dir (made with its missing parents, each made folder synced with its parent), opened. dir itself
// may be a link: the station's user chose it.
bool OpenResultsFolder(const QString& dir, TFd& folder, QString& why);
// The folder name below folder, made when missing (synced with folder); a link or a file there is
// refused. shown names it in why.
bool OpenSubfolder(const TFd& folder, const QString& name, const QString& shown, TFd& sub, QString& why);

// bytes written whole and synced into a new temporary «<name>.XXXXXX» in folder; its name in
// temporary. It stays locked while file is open, so that no other writer takes it for a leftover:
// keep file until the temporary has its final name.
bool WriteTemporary(const TFd& folder, const QString& name, const QByteArray& bytes, TFd& file, QString& temporary,
                    QString& why);

// Gives the temporary the name, never replacing anything there. Taken when the name is in use.
enum class TPlaced { Placed, Taken, Failed };
TPlaced PlaceUnderNewName(const TFd& folder, const QString& temporary, const QString& name, QString& why);
// Replaces the regular file name by the temporary. A link (or anything but a plain file) there is
// refused and left alone: isLink says so.
bool ReplaceRecord(const TFd& folder, const QString& temporary, const QString& name, bool& isLink, QString& why);

// Removes a temporary that will not be named.
void RemoveTemporary(const TFd& folder, const QString& temporary);
// Removes «<subfolder>/<name>» below folder, following no link; the subfolder is synced after.
void RemoveBelow(const TFd& folder, const QString& relative);

// Removes the «*.json.XXXXXX» temporaries in folder that no living writer holds: a station
// stopped between writing one and naming it leaves it behind.
void RemoveLeftoverTemporaries(const TFd& folder);

bool SyncFolder(const TFd& folder);
