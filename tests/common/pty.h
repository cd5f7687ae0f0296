#pragma once
// A pseudo-terminal pair whose far end stands for a serial device: point a numbered port at
// path and the station opens it as it would a real port.
#include <QString>

#include <pty.h>
#include <unistd.h>

struct Pty {
    int master = -1, slave = -1;
    QString path;
    Pty()
    {
        char name[128] = {};
        if (::openpty(&master, &slave, name, nullptr, nullptr) == 0)
            path = QString::fromLocal8Bit(name);
    }
    ~Pty()
    {
        if (master >= 0)
            ::close(master);
        if (slave >= 0)
            ::close(slave);
    }
    Pty(const Pty &) = delete;
    Pty &operator=(const Pty &) = delete;
};
