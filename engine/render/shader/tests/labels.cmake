qel_label(gl "GlRootPackage\\..*")
