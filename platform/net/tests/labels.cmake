qel_label(net "SocketTest\\..*" "InterfaceTest\\..*")
qel_label(netns "InterfaceTest\\.LinkStateFollowsAnAdapterGoingDown" "SocketTest\\.BroadcastWithoutRouteUsesTheAdaptersBroadcast")
qel_label(process "InterfaceTest\\.LinkStateFollowsAnAdapterGoingDown"
          "SocketTest\\.BroadcastWithoutRouteUsesTheAdaptersBroadcast")
