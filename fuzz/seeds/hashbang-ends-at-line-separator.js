#!x /*
*/ y = / a  b/g
