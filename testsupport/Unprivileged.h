// The test runs unprivileged while it lives: permissions do not hold back root. The folder is
// handed to the unprivileged user first, so that it may lock and unlock the folder itself. Its
// parent must be open to that user. Nothing changes for a test that does not run as root.
#pragma once

#include <QFile>
#include <QString>

#include <sys/types.h>
#include <unistd.h>

class TUnprivileged {
public:
    explicit TUnprivileged(const QString& dir)
    {
        if (geteuid() != 0)
            return;
        FWasRoot = chown(QFile::encodeName(dir).constData(), Nobody, Nobody) == 0 && seteuid(Nobody) == 0;
    }
    ~TUnprivileged()
    {
        if (FWasRoot)
            (void)seteuid(0);
    }
    TUnprivileged(const TUnprivileged&) = delete;
    TUnprivileged& operator=(const TUnprivileged&) = delete;

private:
    static constexpr uid_t Nobody = 65534;
    bool FWasRoot = false;
};
