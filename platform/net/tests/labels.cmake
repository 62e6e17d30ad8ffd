qel_label(net "SocketTest\\..*" "InterfaceTest\\..*" "DatagramFaults\\.(Sockets|OffUnless).*")
qel_label(netns "InterfaceTest\\.LinkStateFollowsAnAdapterGoingDown" "SocketTest\\.BroadcastWithoutRouteUsesTheAdaptersBroadcast")
qel_label(process "InterfaceTest\\.LinkStateFollowsAnAdapterGoingDown"
          "SocketTest\\.BroadcastWithoutRouteUsesTheAdaptersBroadcast")
