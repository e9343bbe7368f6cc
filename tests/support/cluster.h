#pragma once

#include "tests/support/testdb.h"

#include <QString>

namespace varnok::test {

// The three-node Galera cluster that scripts/cluster.sh runs on loopback
// for the cluster tests (ctest starts it first and stops it last; its
// settings file is build/cluster/env, or the one VARNOK05_CLUSTER_ENV names).
class Cluster {
public:
    static bool available();
    // "127.0.0.1:p1,127.0.0.1:p2,127.0.0.1:p3", as IP= in varnok05.ini.
    static QString hosts();
    static int port(int node); // node 1 to 3
    // The settings of a TestDatabase made through the whole list (so its
    // own connection survives the stop of any one node).
    static ServerSettings settings();
    // Settings that reach one node only.
    static ServerSettings node(int node);

    // scripts/cluster.sh stop-node / kill-node / start-node: each returns
    // once the node is down, or once it has joined and is synced.
    static void stopNode(int node);
    static void killNode(int node);
    static void startNode(int node);
    // Cuts the node off from the others (it stays up, but refuses
    // statements as not ready) or lets it join again and waits until it
    // is synced.
    static void isolateNode(int node, bool isolated);
    // Waits until every node is up and synced; starts those that are not.
    static void ensureAllRunning();
};

} // namespace varnok::test

#define VARNOK_REQUIRE_CLUSTER()                                                                   \
    do {                                                                                           \
        if (!::varnok::test::Cluster::available())                                                 \
            GTEST_SKIP() << "no cluster (run ./test.sh, which has ctest start it)";                \
    } while (0)
