x
<!-- c y
--> d z
