qel_label(gl "SkyDrawGl\\..*" "CloudDrawGl\\..*" "GlDisplayOutput\\..*" "GlPrimitive\\..*" "GlModel\\..*" "GlClear\\..*" "ShadowCubeMarginGl\\..*")
