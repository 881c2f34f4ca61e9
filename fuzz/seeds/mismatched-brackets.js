if (a( {
\)/ b
